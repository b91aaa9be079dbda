#include "BoundaryConditionList.h"

#include "JsonOutput.h"
#include "TextTable.h"

#include <unordered_set>

namespace TandrelTool {

std::string FormatBoundaryConditionTable(const Check::ProjectPlan& plan)
{
    TextTable table(BoundaryConditionHeadings(false));
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        table.AddRow(BoundaryConditionCells(bc, false));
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
    std::unordered_set<WideString> given;
    std::string json;
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        // A node map has each key once; the write couples the first
        // boundary condition with it.
        if (!given.insert(bc.Guid).second) {
            continue;
        }
        json += json.empty() ? "{\n  " : ",\n  ";
        AppendJsonString(json, bc.Guid);
        json += ": null";
    }
    return json.empty() ? "{}\n" : json + "\n}\n";
}

} // namespace TandrelTool
