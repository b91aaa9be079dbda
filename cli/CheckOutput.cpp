/*
 * Turns the results of checked projects into what the user reads: finding lines, plan tables or
 * one JSON object. A FindingFilter decides which findings appear and which are counted, so the
 * output and a status taken from CountShown agree, while plans are shown whatever the filter says.
 * Text from a document goes through DisplayText for lines and tables, which blanks control
 * characters, and paths go through PathText for JSON. The functions mostly append to a string the
 * caller owns, and the object helpers write members only, so that the caller must put the braces
 * around them.
 */
#include "CheckOutput.h"

#include "GoalsOutput.h"
#include "JsonInput.h"
#include "JsonOutput.h"
#include "TextTable.h"
#include "ToolError.h"
#include "config/ProjectStatusTable.h"
#include "platform/UnitScan.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;
using Check::CheckFinding;
using Check::CheckRule;
using Check::CheckSeverity;
using Check::ProjectPlan;

// Control characters become spaces, so that a text stays on its line.
void BlankControls(char* text, std::size_t size) noexcept
{
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed, fall below
        // 0x20 and be blanked, which would destroy UTF-8 text.
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == '\x7f') {
            text[i] = ' ';
        }
    }
}

void AppendOneLine(std::string& line, std::string_view text)
{
    // An offset and not a pointer, since the append may move the buffer. Only the part after it is
    // blanked, so line breaks already in `line` stay.
    const std::size_t at = line.size();
    line.append(text);
    BlankControls(line.data() + at, text.size());
}

std::string LineText(std::size_t line)
{
    return line == 0 ? "-" : std::to_string(line);
}

// A line in JSON: null for none.
std::optional<long long> JsonLine(std::size_t line)
{
    return line == 0 ? std::nullopt : std::optional<long long>(static_cast<long long>(line));
}

// Writes the brackets and commas here but leaves each item to `appendItem`, which appends through
// its own reference. That must be the same string as `json`, or the items land outside the
// brackets. No items give "[]".
template <typename Item, typename AppendItem>
void AppendJsonArray(std::string& json, const std::vector<Item>& items, AppendItem appendItem)
{
    json += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            json += ", ";
        }
        appendItem(items[i]);
    }
    json += ']';
}

void AppendFindingJson(std::string& json, const CheckFinding& finding)
{
    JsonMembers(json)
        .Id("rule", Check::RuleId(finding.Rule))
        .Id("severity", Check::SeverityName(finding.Severity))
        .Text("path", finding.Path)
        .Integer("line", JsonLine(finding.Line))
        .Text("message", finding.Message);
}

void AppendPlanJson(std::string& json, const ProjectPlan& plan)
{
    // One writer serves all members of the plan, also after the arrays in between. Each nested
    // object gets a JsonMembers of its own, so that its first member starts afresh.
    JsonMembers members(json);
    members.Id("status", StatusId(plan.Status)).Boolean("transient", plan.Transient);
    AppendJsonArray(members.Key("boundaryConditions"), plan.BoundaryConditions,
                    [&json](const Check::PlannedBoundaryCondition& bc) {
                        json += '{';
                        AppendBoundaryConditionJson(json, bc, true);
                        json += '}';
                    });
    AppendJsonArray(members.Key("timeSteps"), plan.TimeSteps, [&json](const Check::PlannedTimeStep& step) {
        json += '{';
        JsonMembers(json).Text("path", step.Path).Integer("line", JsonLine(step.Line)).Text("text", step.Text);
        json += '}';
    });
    members.Text("maxPhysTime", plan.MaxPhysTime);
    AppendJsonArray(members.Key("goals"), plan.Goals, [&json](const Check::PlannedGoal& goal) {
        json += '{';
        JsonMembers(json)
            .Text("guid", goal.Guid)
            .Integer("parameter", goal.Parameter)
            .Number("initialValue", goal.InitialValue)
            .Integer("excelParameterType", goal.ExcelParameterType);
        json += '}';
    });
}

// A section of a plan: its heading, then its table, or "none".
void AppendSection(std::string& text, const char* heading, const TextTable& table)
{
    text += "  ";
    text += heading;
    // An empty table would print its headings alone, so the section says "none" on the heading's
    // line instead.
    if (table.Empty()) {
        text += ": none\n";
        return;
    }
    text += ":\n";
    table.AppendTo(text, "    ");
}

// Appends one project's part: a line saying whether a write goes ahead, then the sections. The
// sections follow also for a refused project, with whatever its plan holds.
void AppendPlanTable(std::string& text, const CheckedProject& project)
{
    const ProjectPlan& plan = project.Result.Plan;
    AppendOneLine(text, project.Settings);
    text += plan.Transient ? ": transient run; " : ": steady run; ";
    if (plan.Status == Check::ProjectStatus::Written) {
        text += "write writes its configuration file";
        if (!project.Output.empty()) {
            text += " to ";
            AppendOneLine(text, project.Output == "-" ? std::string("standard output") : project.Output);
        }
        text += '\n';
    } else {
        text += "write refuses the project: ";
        text += Tessaly::CorvaneUtils::NativeTandrelXmlConfig::Describe(plan.Status);
        text += '\n';
    }

    TextTable coupled(BoundaryConditionHeadings(true));
    TextTable kept(BoundaryConditionHeadings(false));
    // Counted first so that both tables can reserve their rows: of 5 boundary conditions with 2
    // node ids, 2 rows go to `coupled` and 3 to `kept`.
    const auto coupledCount = static_cast<std::size_t>(
        std::count_if(plan.BoundaryConditions.begin(), plan.BoundaryConditions.end(),
                      [](const Check::PlannedBoundaryCondition& bc) { return bc.NodeId.has_value(); }));
    coupled.ReserveRows(coupledCount);
    kept.ReserveRows(plan.BoundaryConditions.size() - coupledCount);
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        // Having a node id picks both the table and the row's shape. The two must go together,
        // because only `coupled` has a "node" heading.
        AddBoundaryConditionRow(bc.NodeId ? coupled : kept, bc, bc.NodeId.has_value());
    }
    AppendSection(text, "coupled boundary conditions", coupled);
    AppendSection(text, "boundary conditions left as they are", kept);

    TextTable steps({"line", "node", "time step"});
    for (const Check::PlannedTimeStep& step : plan.TimeSteps) {
        steps.AddRow({LineText(step.Line), DisplayText(step.Path), DisplayText(step.Text)});
    }
    AppendSection(text, "nodes that get the time step", steps);
    text += "  MaxPhysTime: ";
    text += plan.MaxPhysTime ? DisplayText(*plan.MaxPhysTime) : std::string("unchanged");
    text += '\n';

    TextTable goals({"GUID", "parameter", "initial value", "from Excel parameter type"});
    for (const Check::PlannedGoal& goal : plan.Goals) {
        goals.AddRow({DisplayText(goal.Guid), std::to_string(goal.Parameter), FormatShortest(goal.InitialValue),
                      goal.ExcelParameterType ? std::to_string(*goal.ExcelParameterType) : "none (0.0)"});
    }
    AppendSection(text, "goals", goals);
}

} // namespace

// Casts each number below RuleCount() to a rule, which needs the enum's values to run from 0
// without gaps.
std::vector<CheckRule> AllRules()
{
    std::vector<CheckRule> rules;
    for (std::size_t rule = 0; rule < Check::RuleCount(); ++rule) {
        rules.push_back(static_cast<CheckRule>(rule));
    }
    return rules;
}

// Stops at the first unknown id, with the known ones listed in the message. An id given twice
// counts once, and no ids give an empty set, which hides nothing.
std::set<CheckRule> ParseIgnoredRules(const std::vector<std::string>& ids)
{
    std::set<CheckRule> rules;
    for (const std::string& id : ids) {
        CheckRule rule{};
        if (!Check::FindRule(id.c_str(), rule)) {
            std::string known;
            for (const CheckRule each : AllRules()) {
                known += known.empty() ? "" : ", ";
                known += Check::RuleId(each);
            }
            throw ToolInputError("--ignore", "unknown rule " + QuoteForMessage(id) + " (rules: " + known + ")");
        }
        rules.insert(rule);
    }
    return rules;
}

// All three tests must pass: notes are wanted or this isn't one, its topic is among Topics, and
// its rule isn't ignored. A filter with empty Topics therefore shows nothing.
bool FindingFilter::Shows(const CheckFinding& finding) const
{
    return (Notes || finding.Severity != CheckSeverity::Note) && Topics.count(Check::TopicOf(finding.Rule)) != 0 &&
           Ignored.count(finding.Rule) == 0;
}

// Counts the exact severity, not that one and worse, and asks the same Shows as the printed output
// does.
std::size_t CountShown(const std::vector<CheckedProject>& projects, const FindingFilter& filter, CheckSeverity severity)
{
    std::size_t count = 0;
    for (const CheckedProject& project : projects) {
        for (const CheckFinding& finding : project.Result.Findings) {
            count += finding.Severity == severity && filter.Shows(finding) ? 1 : 0;
        }
    }
    return count;
}

// The settings path is a byte string and goes in through AppendOneLine, while message and path are
// wide text and need DisplayText to become UTF-8. Both keep the finding on one line.
std::string FormatFindingLine(const std::string& settings, const CheckFinding& finding)
{
    std::string line;
    AppendOneLine(line, settings);
    if (finding.Line != 0) {
        line += ':';
        line += std::to_string(finding.Line);
    }
    line += ": ";
    line += Check::SeverityName(finding.Severity);
    line += ": ";
    line += Check::RuleId(finding.Rule);
    line += ": ";
    line += DisplayText(finding.Message);
    if (!finding.Path.empty()) {
        line += " [";
        line += DisplayText(finding.Path);
        line += ']';
    }
    line += '\n';
    return line;
}

// Returns an empty string when no finding is shown, which RunCheck uses to leave out the blank
// line before the tables.
std::string FormatFindingLines(const std::vector<CheckedProject>& projects, const FindingFilter& filter)
{
    std::string lines;
    for (const CheckedProject& project : projects) {
        for (const CheckFinding& finding : project.Result.Findings) {
            if (filter.Shows(finding)) {
                lines += FormatFindingLine(project.Settings, finding);
            }
        }
    }
    return lines;
}

void AppendPlanTables(std::string& text, const std::vector<CheckedProject>& projects)
{
    for (std::size_t i = 0; i < projects.size(); ++i) {
        text += i == 0 ? "" : "\n";
        AppendPlanTable(text, projects[i]);
    }
}

std::string FormatCheckJson(const std::vector<CheckedProject>& projects, const FindingFilter& filter)
{
    std::string json = "{";
    AppendJsonArray(JsonMembers(json).Key("projects"), projects, [&](const CheckedProject& project) {
        json += '{';
        JsonMembers members(json);
        members.Text("settings", PathText(project.Settings));
        // The shown findings are gathered first, because AppendJsonArray puts a comma before every
        // item but the first and can't skip one. The pointers stay good as the project isn't
        // changed meanwhile.
        std::vector<const CheckFinding*> shown;
        for (const CheckFinding& finding : project.Result.Findings) {
            if (filter.Shows(finding)) {
                shown.push_back(&finding);
            }
        }
        AppendJsonArray(members.Key("findings"), shown, [&json](const CheckFinding* finding) {
            json += '{';
            AppendFindingJson(json, *finding);
            json += '}';
        });
        members.Key("plan") += '{';
        AppendPlanJson(json, project.Result.Plan);
        // Closes the plan and then the project; the array and the outermost object are closed
        // after the last project.
        json += "}}";
    });
    json += "}\n";
    return json;
}

const char* StatusId(Check::ProjectStatus status) noexcept
{
    // A status that isn't in the table gives a null entry and is named "unknown".
    const auto* entry = Tessaly::CorvaneUtils::NativeTandrelXmlConfig::FindProjectStatus(status);
    return entry != nullptr ? entry->Id : "unknown";
}

std::string DisplayText(WideStringView text)
{
    std::string line;
    AppendDisplayText(line, text);
    return line;
}

// Tries the text as ASCII, one byte per unit, and encodes it anew if that fails. The count
// returned is the cell's width for the table, which the byte count would overstate for other text.
std::size_t AppendDisplayText(std::string& line, WideStringView text)
{
    const std::size_t at = line.size();
    // Makes room for one byte per unit, which is exactly right for ASCII. `out` is taken only
    // after this, since the resize may move the buffer.
    line.resize(at + text.size());
    char* const out = line.data() + at;
    const WideChar* const in = text.data();
    // GUIDs, names and numbers are ASCII: narrowed in steps, without a
    // branch per unit.
    std::size_t i = Tessaly::CorvaneUtils::UnitScan::NarrowAsciiRun(in, text.size(), out);
    // Goes on from where the run stopped, blanking control characters as it narrows.
    for (; i < text.size(); ++i) {
        const WideChar c = in[i];
        if (c >= 0x80) {
            // One unit beyond ASCII breaks the one-byte rule, so the bytes written so far are cut
            // off and the whole text is encoded from its start.
            line.resize(at);
            line += Utf8::EncodeCodePoints(text);
            BlankControls(line.data() + at, line.size() - at);
            // Counts the bytes that don't continue a character, those not of the form 10xxxxxx.
            // "Aé" is 41 C3 A9: 41 and C3 count, A9 masked with C0 gives 80 and doesn't, so the
            // width is 2.
            return static_cast<std::size_t>(
                std::count_if(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(),
                              [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
        }
        out[i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return text.size();
}

WideString PathText(const std::string& path)
{
    WideString text;
    std::string_view rest(path);
    // Decodes all that is left, or on an error the good part before it, one unit for the bad byte,
    // and tries again after that byte. The bytes 61 FF 62 give "a", then 0xDC00 + 0xFF = 0xDCFF,
    // then "b". Each failed pass removes at least one byte, so the loop ends.
    while (!rest.empty()) {
        try {
            text += Utf8::Decode(rest);
            break;
        } catch (const Utf8::DecodeError& error) {
            text += Utf8::Decode(rest.substr(0, error.Offset()));
            text.push_back(static_cast<WideChar>(0xDC00 + static_cast<unsigned char>(rest[error.Offset()])));
            rest.remove_prefix(error.Offset() + 1);
        }
    }
    return text;
}

// The order here must match the cells AddBoundaryConditionRow adds, and a table needs the same
// `withNodeId` for both, or its columns shift.
std::vector<std::string> BoundaryConditionHeadings(bool withNodeId)
{
    std::vector<std::string> headings{"BC", "GUID", "Name", "Type", "faces"};
    if (withNodeId) {
        headings.push_back("node");
    }
    headings.push_back("line");
    return headings;
}

void AddBoundaryConditionRow(TextTable& table, const Check::PlannedBoundaryCondition& bc, bool withNodeId)
{
    // Each cell is written into the table's text and says its width in code
    // points; "-" for none, as LineText says it.
    const auto number = [](std::optional<std::size_t> value) {
        // Captures the number by value, because the parameter is gone once the outer lambda has
        // returned.
        return [value](std::string& cell) -> std::size_t {
            if (!value) {
                cell += '-';
                return 1;
            }
            // The largest 64-bit value, 18446744073709551615, has 20 digits, and to_chars adds no
            // terminating zero, so 20 characters are enough.
            char digits[20];
            const auto length =
                static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, *value).ptr - digits);
            cell.append(digits, length);
            return length;
        };
    };
    const auto text = [](const std::optional<WideString>& value) {
        // Captures by reference to spare a copy of the text. The optional passed in must outlive
        // the cell being written, as the members of `bc` do; a temporary would not.
        return [&value](std::string& cell) -> std::size_t {
            if (!value) {
                cell += '-';
                return 1;
            }
            return AppendDisplayText(cell, *value);
        };
    };
    table.StartRow();
    table.AddCellBy(number(bc.Index));
    table.AddCellBy([&bc](std::string& cell) { return AppendDisplayText(cell, bc.Guid); });
    table.AddCellBy(text(bc.Name));
    table.AddCellBy(text(bc.Type));
    table.AddCellBy(number(bc.FaceCount));
    if (withNodeId) {
        // With `withNodeId` set, a boundary condition that has no node id still gets its cell, as
        // "-", so the columns stay in step.
        table.AddCellBy(number(bc.NodeId));
    }
    table.AddCellBy(number(bc.Line == 0 ? std::nullopt : std::optional<std::size_t>(bc.Line)));
}

// Appends members without braces, so that the caller can set the commas between objects. With
// `withNodeId` a missing id is still written as a member without a value; without it there is no
// "nodeId" at all.
void AppendBoundaryConditionJson(std::string& json, const Check::PlannedBoundaryCondition& bc, bool withNodeId)
{
    JsonMembers members(json);
    members.Integer("index", static_cast<long long>(bc.Index))
        .Text("path", bc.Path)
        .Integer("line", JsonLine(bc.Line))
        .Text("guid", bc.Guid)
        .Text("name", bc.Name)
        .Text("type", bc.Type)
        .Integer("faceCount", static_cast<long long>(bc.FaceCount));
    if (withNodeId) {
        members.Integer("nodeId", bc.NodeId ? std::optional<long long>(*bc.NodeId) : std::nullopt);
    }
}

} // namespace TandrelTool
