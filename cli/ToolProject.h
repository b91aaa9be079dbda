#pragma once

#include "JobFile.h"
#include <tandrelxml/api/HostInterfaces.h>

#include <memory>
#include <optional>

namespace TandrelTool {

// Which project of a run the library is working on: the last one whose
// settings text it asked for. Lets the tool name the file when the library
// throws.
struct RunProgress {
    std::optional<std::size_t> CurrentProject;
};

// The tool as the library's host: one ICorvaneProject per project, whose
// stream reader loads and decodes the settings file when the library first
// asks for a character, as a host's reader delivers its text when its
// project is reached. A file that cannot be read or decoded then throws
// ToolInputError out of the library's run.
std::shared_ptr<Tessaly::CorvaneUtils::ICorvaneProject> MakeToolProject(const ProjectSpec& spec, std::size_t index,
                                                                        const std::shared_ptr<RunProgress>& progress);

} // namespace TandrelTool
