#pragma once

#include "CheckOutput.h"
#include "ToolProject.h"

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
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

// Reads and parses the job file `jobPath`; "-" reads it from standard input,
// its relative paths then relative to the current folder. `matchGuids`
// (--match-guids) turns GUID matching on for every project; a null node id
// names its boundary condition.
std::vector<ProjectSpec> ReadJob(const std::string& jobPath, bool matchGuids = false);

// A job's (or a write's) output that would replace a file the run needs or
// makes: the output of an earlier project, the job file itself or another
// project's settings file (errors, output-collision), or its own project's
// settings file (a warning, output-replaces-settings). Paths are compared as
// the files they name (FileIdentity).
struct OutputCollision {
    std::size_t Project = 0;
    Check::CheckRule Rule = Check::CheckRule::OutputCollision;
    std::string Message;
};

std::vector<OutputCollision> FindOutputCollisions(const std::vector<ProjectSpec>& projects);

// Refuses a job that would overwrite a file it needs or makes: throws
// ToolInputError naming the job and the project of the first error
// collision, before anything is written.
void RefuseSelfOverwrites(const std::vector<ProjectSpec>& projects);

// Puts each collision before the findings of its project, as the check of a
// document does with what concerns the document as a whole.
void AddCollisionFindings(const std::vector<ProjectSpec>& projects, std::vector<CheckedProject>& checked);

} // namespace TandrelTool
