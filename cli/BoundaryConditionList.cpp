/*
 * Turns the boundary conditions of a checked plan into text: a table, a JSON object or a node map
 * to fill in. Each function builds a whole string from the plan and returns it, leaving the
 * printing to its caller. The table and the JSON take their rows and members from the helpers in
 * CheckOutput and leave the node id out, while the node map is put together here in two passes,
 * first collecting the lines and then aligning them.
 */
#include "BoundaryConditionList.h"

#include "JsonOutput.h"
#include "TextTable.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TandrelTool {

std::string FormatBoundaryConditionTable(const Check::ProjectPlan& plan)
{
    TextTable table(BoundaryConditionHeadings(false));
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        AddBoundaryConditionRow(table, bc, false);
    }
    return table.Format("");
}

std::string FormatBoundaryConditionsJson(const std::string& settings, const Check::ProjectPlan& plan)
{
    std::string json = "{";
    JsonMembers members(json);
    members.Text("settings", PathText(settings));
    members.Key("boundaryConditions") += '[';
    for (std::size_t i = 0; i < plan.BoundaryConditions.size(); ++i) {
        json += i == 0 ? "{" : ", {";
        AppendBoundaryConditionJson(json, plan.BoundaryConditions[i], false);
        json += '}';
    }
    json += "]}\n";
    return json;
}

std::string FormatNodeMapTemplate(const Check::ProjectPlan& plan)
{
    // Each key once, at its first boundary condition (the write couples
    // that one), with the others of that GUID text named in its comment.
    std::vector<std::pair<std::string, std::string>> lines; // key: null, comment
    // Maps a GUID text to its place in `lines`. An index stays right while the vector grows, where
    // a pointer to an element would not.
    std::unordered_map<WideString, std::size_t> given;
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        // lines.size() is the place the new line will take if the GUID is new. For GUIDs A, B, A
        // at indexes 0, 1, 2 the third finds place 0, and that line's comment gains ", also
        // BC[2]".
        const auto [position, inserted] = given.emplace(bc.Guid, lines.size());
        if (!inserted) {
            lines[position->second].second += ", also BC[" + std::to_string(bc.Index) + "]";
            continue;
        }
        std::string key;
        AppendJsonString(key, bc.Guid);
        // JSON quoting keeps a name with a line break or "*/" inside the comment.
        std::string comment = "BC[" + std::to_string(bc.Index) + "] ";
        if (bc.Name) {
            AppendJsonString(comment, *bc.Name);
        } else {
            comment += "no Name";
        }
        comment += bc.Type ? ", Type " : ", no Type";
        if (bc.Type) {
            AppendJsonString(comment, *bc.Type);
        }
        comment += ", " + std::to_string(bc.FaceCount) + (bc.FaceCount == 1 ? " face" : " faces");
        comment += ", line " + std::to_string(bc.Line);
        lines.emplace_back(key + ": null", comment);
    }
    if (lines.empty()) {
        return "{}\n";
    }
    std::size_t width = 0;
    for (const auto& line : lines) {
        width = std::max(width, line.first.size());
    }
    std::string json = "{\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        json += "  " + lines[i].first + (i + 1 < lines.size() ? "," : " ");
        // `width` is the longest key, so the subtraction can't go below zero. With keys of 10 and
        // 7 bytes this adds 1 and 4 spaces, and the comments start in one column; the last line
        // has a space where the others have a comma.
        json.append(width - lines[i].first.size() + 1, ' ');
        json += "// " + lines[i].second + "\n";
    }
    return json + "}\n";
}

} // namespace TandrelTool
