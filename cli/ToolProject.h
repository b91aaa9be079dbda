#pragma once

#include <tandrelxml/api/HostInterfaces.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace TandrelTool {

struct TransientSpec {
    double TimeStep = 0.0;
    double Duration = 0.0;
};

// One project as the tool runs it. Paths are as the tool opens them (a job's
// relative paths already joined to the job file's folder).
struct ProjectSpec {
    std::string SettingsPath;
    bool SettingsFromStandardInput = false; // `write -`; never in a job
    std::string OutputPath;
    WideString OutputPathText; // the same path as code units, for the library
    Tessaly::CorvaneUtils::NodeDictionary NodeMap;
    std::optional<TransientSpec> Transient;
};

// The settings file's name in messages.
std::string SettingsName(const ProjectSpec& project);

// The output path as the library takes it; ToolInputError when it is not
// UTF-8 (the library writes the file under the UTF-8 of the code units).
WideString OutputPathText(const std::string& path);

// Which project of a run the library is working on: the last one whose
// settings text it asked for. Lets the tool name the file when the library
// throws.
struct RunProgress {
    std::optional<std::size_t> CurrentProject;
};

// The tool as the library's host: one ICorvaneProject per project, whose
// stream reader opens the settings file when the library first asks for its
// text, as a host's reader delivers its text when its project is reached,
// and reads and decodes it block by block while the library drains it. A
// file that cannot be read or decoded then throws ToolInputError out of the
// library's run, before anything is written.
std::shared_ptr<Tessaly::CorvaneUtils::ICorvaneProject> MakeToolProject(const ProjectSpec& spec, std::size_t index,
                                                                        const std::shared_ptr<RunProgress>& progress);

} // namespace TandrelTool
