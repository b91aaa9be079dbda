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
    std::string Origin;  // where a job gives it ("job.json, project 2"); empty for `write`
    std::string JobPath; // the job file that gives it; empty for `write` and a job on standard input
    std::string SettingsPath;
    bool SettingsFromStandardInput = false; // `write -`; never in a job
    // The settings text already decoded, when a command takes it more than
    // once (standard input, which can be read only once); the project reads
    // it from here instead of the file.
    std::shared_ptr<const WideString> SettingsText;
    std::string OutputPath;    // - for standard output (`write -`)
    WideString OutputPathText; // the path the library writes, as code units
    // Never null; shared with the project objects made from this record.
    std::shared_ptr<const Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap> NodeMap =
        std::make_shared<const Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap>();
    std::optional<TransientSpec> Transient;
    bool MatchGuids = false; // --match-guids, a job's "matchGuids": true
};

// The settings file's and the output's names in messages, after the
// project's origin in a job ("job.json, project 2: jobs/2.settings").
std::string SettingsName(const ProjectSpec& project);
std::string OutputName(const ProjectSpec& project);

// The output path as the library takes it; ToolInputError when it is not
// UTF-8 (the library writes the file under the UTF-8 of the code units).
WideString OutputPathText(const std::string& path);

// Which project of a run the library is working on: the last one whose
// settings text it asked for. Lets the tool name the file when the library
// throws.
struct RunProgress {
    std::optional<std::size_t> CurrentProject;

    void Reach(std::size_t index) { CurrentProject = index; }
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
