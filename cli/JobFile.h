#pragma once

#include <tandrelxml/api/HostInterfaces.h>
#include <tandrelxml/platform/WideString.h>

#include <optional>
#include <string>
#include <vector>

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

// Parses a decoded job file:
//   {"projects": [{"settings": PATH, "output": PATH, "nodeMap": {...},
//                  "transient": {"timeStep": S, "duration": D} or null}, ...]}
// "nodeMap" and "transient" may be left out (empty map, steady). Relative
// paths are taken relative to `jobFolder`. Unknown keys are errors, so that a
// misspelt "nodeMap" cannot silently give an empty map. `jobName` names the
// file in messages.
std::vector<ProjectSpec> ParseJob(const WideString& text, const std::string& jobFolder, const std::string& jobName);

} // namespace TandrelTool
