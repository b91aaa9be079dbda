#pragma once

#include "ToolProject.h"

#include <tandrelxml/platform/WideString.h>

#include <string>
#include <vector>

namespace TandrelTool {

// Parses a decoded job file:
//   {"projects": [{"settings": PATH, "output": PATH, "nodeMap": {...},
//                  "transient": {"timeStep": S, "duration": D} or null}, ...]}
// "nodeMap" may also be the path of a node-map file, read as --node-map
// reads it. "nodeMap" and "transient" may be left out (empty map, steady). Relative
// paths are taken relative to `jobFolder`. Unknown keys are errors, so that a
// misspelt "nodeMap" cannot silently give an empty map. `jobName` names the
// file in messages.
std::vector<ProjectSpec> ParseJob(const WideString& text, const std::string& jobFolder, const std::string& jobName);

// Refuses a job that would overwrite itself: two projects with one output,
// or a project whose output is the settings file of a later project (paths
// compared as the files they name). Throws ToolInputError naming both.
void RefuseSelfOverwrites(const std::vector<ProjectSpec>& projects);

} // namespace TandrelTool
