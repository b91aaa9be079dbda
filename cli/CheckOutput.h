#pragma once

#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace TandrelTool {

class TextTable;

namespace Check = Tessaly::CorvaneUtils::Check;

// One project's check as the tool shows it. `Settings` is the settings path
// as the user gave it, or as the job resolves it.
struct CheckedProject {
    std::string Settings;
    Check::ProjectCheck Result;
    // Where the write puts its file (a job's project); empty: not known.
    std::string Output = std::string();
};

// The rules that `--ignore` names, each value one id. An unknown id is a
// ToolInputError naming it and listing the ids.
// Every rule, in the order the library declares them.
std::vector<Check::CheckRule> AllRules();

std::set<Check::CheckRule> ParseIgnoredRules(const std::vector<std::string>& ids);

// Which findings a command shows: those of its topics, notes or not, less
// the rules ignored.
struct FindingFilter {
    std::set<Check::CheckRule> Ignored;
    std::set<Check::CheckTopic> Topics{Check::CheckTopic::Reading, Check::CheckTopic::Configuration,
                                       Check::CheckTopic::Goals};
    bool Notes = true;

    bool Shows(const Check::CheckFinding& finding) const;
};

// How many findings of `severity` the filter shows.
std::size_t CountShown(const std::vector<CheckedProject>& projects, const FindingFilter& filter,
                       Check::CheckSeverity severity);

// "SETTINGS:LINE: SEVERITY: RULE: MESSAGE [PATH]\n", as compilers give
// them: ":LINE" left out for line 0, " [PATH]" for the document as a
// whole. Control characters become spaces, so that a finding stays a line.
std::string FormatFindingLine(const std::string& settings, const Check::CheckFinding& finding);

// Every finding the filter shows, project by project.
std::string FormatFindingLines(const std::vector<CheckedProject>& projects, const FindingFilter& filter);

// What a write does with each project, as short tables: the coupled
// boundary conditions, those left as they are, the nodes that get the time
// step, "MaxPhysTime", the goals, and whether the write writes the project
// or refuses it and why. Appended to `text`: the tables of a large project
// are most of the output, not to be copied into it again.
void AppendPlanTables(std::string& text, const std::vector<CheckedProject>& projects);

// The findings the filter shows and the plans as one JSON object:
// {"projects": [{"settings": ..., "findings": [...], "plan": {...}}]}.
std::string FormatCheckJson(const std::vector<CheckedProject>& projects, const FindingFilter& filter);

// A plan's status as JSON gives it: "written", "no-features-bc", ...
const char* StatusId(Check::ProjectStatus status) noexcept;

// A document's text for a line or a table cell: UTF-8 code points, control
// characters as spaces.
std::string DisplayText(WideStringView text);
// The same appended to `line`; says how many code points it appended.
std::size_t AppendDisplayText(std::string& line, WideStringView text);

// A path (or other byte string from the command line) as text: its UTF-8,
// each byte that does not decode as the unit 0xDC00 + byte, as Python's
// file system decoding gives it, so that nothing of it is lost.
WideString PathText(const std::string& path);

// A boundary condition as a row of the tables and as its JSON object
// ("nodeId" only when `withNodeId`), shared by `check` and `bcs`; the row is
// made in the table's own text.
void AddBoundaryConditionRow(TextTable& table, const Check::PlannedBoundaryCondition& bc, bool withNodeId);
std::vector<std::string> BoundaryConditionHeadings(bool withNodeId);
void AppendBoundaryConditionJson(std::string& json, const Check::PlannedBoundaryCondition& bc, bool withNodeId);

} // namespace TandrelTool
