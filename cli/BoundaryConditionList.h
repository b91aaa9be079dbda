#pragma once

#include "CheckOutput.h"

#include <string>

namespace TandrelTool {

// What `bcs` prints of a document's plan (read with an empty node map):
// what a user needs to write the project's node map.

// One row per boundary condition: index, GUID text, "Name", "Type", faces
// and line.
std::string FormatBoundaryConditionTable(const Check::ProjectPlan& plan);

// {"settings": PATH, "boundaryConditions": [{"index": 0, ...}, ...]}
std::string FormatBoundaryConditionsJson(const std::string& settings, const Check::ProjectPlan& plan);

// A node-map JSON object with every GUID text once, in document order,
// mapped to null: the ids are for the user to fill in, and a null left in
// is refused when the map is used.
std::string FormatNodeMapTemplate(const Check::ProjectPlan& plan);

} // namespace TandrelTool
