// The pre-flight check through the C interface alone, linked against the
// shared library: every fixture of tests/data/check as cases.tsv says, and
// the plan of the example project.

#include "support/CheckCases.h"
#include <tandrelxml/capi/tandrel.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path CheckData = TANDREL_CHECK_DATA;
const std::filesystem::path Examples = TANDREL_EXAMPLES_DIR;

// Binary mode keeps the line ends as they are in the file. A file that can't be opened throws, so
// it is not mistaken for an empty one.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The fixtures are ASCII, so each byte is its code unit.
std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Code units as ASCII for comparisons and messages; any other unit as '?'.
std::string Narrow(const tandrel_text& text)
{
    // A text of length 0 never has its units pointer read, so an absent text gives an empty
    // string.
    std::string narrow;
    for (std::size_t i = 0; i < text.length; ++i) {
        narrow.push_back(text.units[i] < 0x80 ? static_cast<char>(text.units[i]) : '?');
    }
    return narrow;
}

// A view, not a copy: it is valid only while the string lives and stays unchanged. The cast is
// needed because char16_t and uint16_t are distinct types of the same width.
tandrel_text Text(const std::u16string& text)
{
    return tandrel_text{reinterpret_cast<const std::uint16_t*>(text.data()), text.size()};
}

// One project as a C host describes it, its text served in blocks of 64.
class HostProject {
public:
    HostProject(std::u16string settings, const std::vector<std::pair<std::string, std::uint16_t>>& nodes,
                std::optional<tandrel_transient_data> transient)
        : m_settings(std::move(settings)), m_path(u"/nonexistent/never-written.xml"), m_transient(transient)
    {
        // The GUIDs and ids go into parallel vectors, where entry i of one belongs to entry i of
        // the other. The widened strings must be kept here because the node records only point at
        // them.
        for (const auto& [guid, id] : nodes) {
            m_guids.push_back(Widen(guid));
            m_ids.push_back(id);
        }
    }
    // A record holds this object's address and pointers into its members, so a copy would leave
    // records pointing at the object they were made from. The tests keep projects behind
    // unique_ptr, which also holds the address steady when their vector grows.
    HostProject(const HostProject&) = delete;
    HostProject& operator=(const HostProject&) = delete;

    // Makes a fresh record and rewinds the text, so a project can be described again. The record
    // borrows everything from this object, and another call rebuilds the node array that an
    // earlier record points at.
    tandrel_project Record()
    {
        m_position = 0;
        // Without this a second call would append each node again.
        m_nodes.clear();
        for (std::size_t i = 0; i < m_guids.size(); ++i) {
            m_nodes.push_back(tandrel_node{Text(m_guids[i]), m_ids[i]});
        }
        // The object passes itself as the context that ReadBlock gets back. A steady project is
        // told apart by a null pointer for its transient data.
        return tandrel_project{Text(m_path), m_nodes.data(), m_nodes.size(), tandrel_stream_reader{this, &ReadBlock},
                               m_transient ? &*m_transient : nullptr};
    }

private:
    // Static, so that it fits a plain C function pointer; the object comes in through the context.
    // The end is reported together with the last units: a text of 130 units gives 64, 64, then 2
    // with ended at 1. An empty text gives 0 units and the end at once.
    static int ReadBlock(void* context, std::uint16_t* buffer, std::size_t capacity, std::size_t* count, int* ended)
    {
        auto& project = *static_cast<HostProject*>(context);
        const std::size_t left = project.m_settings.size() - project.m_position;
        *count = std::min({capacity, left, std::size_t(64)});
        std::copy_n(project.m_settings.data() + project.m_position, *count, buffer);
        // The position must move on before the end is judged, or the last block would not be seen
        // as the last.
        project.m_position += *count;
        *ended = project.m_position == project.m_settings.size() ? 1 : 0;
        return 0;
    }

    std::u16string m_settings;
    std::u16string m_path;
    std::vector<std::u16string> m_guids;
    std::vector<std::uint16_t> m_ids;
    std::optional<tandrel_transient_data> m_transient;
    std::vector<tandrel_node> m_nodes;
    // How many units have been served; Record sets it back to 0.
    std::size_t m_position = 0;
};

// Lets a unique_ptr release the check through the interface's own free function. unique_ptr does
// not call it for a null pointer.
struct CheckFree {
    void operator()(tandrel_check* check) const noexcept { tandrel_check_free(check); }
};
using CheckPtr = std::unique_ptr<tandrel_check, CheckFree>;

// Runs the check over all the projects in list order, so a project's place in the vector is the
// number its findings carry. The records last only for this call, while the projects stay with the
// caller.
CheckPtr CheckAll(std::vector<std::unique_ptr<HostProject>>& projects)
{
    std::vector<tandrel_project> records;
    for (const auto& project : projects) {
        records.push_back(project->Record());
    }
    tandrel_check* check = nullptr;
    const tandrel_status status = tandrel_check_projects(records.data(), records.size(), &check);
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded and the
    // function still returns what it has. The error message is fetched only when the status is
    // wrong.
    EXPECT_EQ(status, TANDREL_OK) << tandrel_last_error_message();
    return CheckPtr(check);
}

// Copies the finding structs but not the texts they point at, so the check must outlive the
// returned vector.
std::vector<tandrel_finding> Findings(const tandrel_check* check)
{
    std::size_t count = 0;
    const tandrel_finding* findings = tandrel_check_findings(check, &count);
    return std::vector<tandrel_finding>(findings, findings + count);
}

// A shallow copy like that of Findings: the arrays of boundary conditions, time steps and goals
// are still reached through the check's pointers.
std::vector<tandrel_project_plan> Plans(const tandrel_check* check)
{
    std::size_t count = 0;
    const tandrel_project_plan* plans = tandrel_check_plans(check, &count);
    return std::vector<tandrel_project_plan>(plans, plans + count);
}

// Lists findings for failure messages, with the severity as its number. The exact words for an
// empty list matter, since tests compare with them to show that nothing was found, and a mismatch
// then prints the findings themselves.
std::string Describe(const std::vector<tandrel_finding>& findings)
{
    std::ostringstream out;
    for (const tandrel_finding& finding : findings) {
        out << "\n  project " << finding.project << ", line " << finding.line << ", " << Narrow(finding.path) << ": "
            << finding.severity << ": " << finding.rule << ": " << Narrow(finding.message);
    }
    return findings.empty() ? "no findings" : out.str();
}

std::vector<std::pair<std::string, std::uint16_t>> ReadNodeMap(const std::filesystem::path& path)
{
    std::vector<std::pair<std::string, std::uint16_t>> nodes;
    // A fixture may leave out its node map, which then counts as empty. A map that exists but
    // can't be parsed still throws.
    if (!std::filesystem::exists(path)) {
        return nodes;
    }
    const nlohmann::json map = nlohmann::json::parse(ReadBytes(path));
    // The JSON object keeps its keys sorted, so the nodes come in key order and not in the order
    // of the file.
    for (const auto& entry : map.items()) {
        nodes.emplace_back(entry.key(), entry.value().get<std::uint16_t>());
    }
    return nodes;
}

// The run column: steady, transient (0.01 and 3600), transient:STEP:DURATION.
std::optional<tandrel_transient_data> ParseRun(const std::string& run)
{
    if (run == "steady") {
        return std::nullopt;
    }
    if (run == "transient") {
        return tandrel_transient_data{0.01, 3600};
    }
    // The prefix "transient:" is 10 characters long, so the search starts just after it. In
    // "transient:0.5:20" the second colon is at 13, which gives a step of "0.5" and a duration of
    // "20". A run shorter than the prefix finds no colon and is refused below.
    const std::size_t second = run.find(':', 10);
    if (run.rfind("transient:", 0) != 0 || second == std::string::npos) {
        throw std::runtime_error("cases.tsv: no such run: " + run);
    }
    return tandrel_transient_data{std::stod(run.substr(10, second - 10)), std::stod(run.substr(second + 1))};
}

using FixtureCase = TestSupport::CheckCase;

std::vector<FixtureCase> ReadCases()
{
    return TestSupport::ReadCheckCases(CheckData / "cases.tsv");
}

// Joins the files that share a fixture's name with the run that its case asks for.
std::unique_ptr<HostProject> Fixture(const std::string& name, const std::string& run)
{
    return std::make_unique<HostProject>(Widen(ReadBytes(CheckData / (name + ".settings"))),
                                         ReadNodeMap(CheckData / (name + ".nodemap.json")), ParseRun(run));
}

const char* SeverityText(std::int32_t severity)
{
    switch (severity) {
    case TANDREL_SEVERITY_ERROR:
        return "error";
    case TANDREL_SEVERITY_WARNING:
        return "warning";
    case TANDREL_SEVERITY_NOTE:
        return "note";
    }
    // An unknown code gets a text of its own, so it can't pass for one of the three severities.
    return "(no severity)";
}

class CapiCheckFixture : public testing::TestWithParam<FixtureCase> {};

// Asks for one finding that matches the case in rule, severity, line and path together. Further
// findings are allowed, but each must belong to project 0, the only one in the list, and carry a
// message.
TEST_P(CapiCheckFixture, FindsItsRule)
{
    const FixtureCase& c = GetParam();
    std::vector<std::unique_ptr<HostProject>> projects;
    projects.push_back(Fixture(c.Fixture, c.Run));
    const CheckPtr check = CheckAll(projects);
    const std::vector<tandrel_finding> findings = Findings(check.get());
    const auto found = std::find_if(findings.begin(), findings.end(), [&](const tandrel_finding& finding) {
        return finding.rule == c.Rule && SeverityText(finding.severity) == c.Severity && finding.line == c.Line &&
               Narrow(finding.path) == c.Path;
    });
    // The message lists what was found instead, so a wrong line or path shows without a debugger.
    EXPECT_NE(found, findings.end()) << "no " << c.Severity << " " << c.Rule << " at line " << c.Line << ", '" << c.Path
                                     << "'; found " << Describe(findings);
    for (const tandrel_finding& finding : findings) {
        EXPECT_EQ(finding.project, 0u);
        EXPECT_GT(finding.message.length, 0u) << finding.rule;
    }
}

// Each row of the table becomes a test of its own, so one failing case does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, CapiCheckFixture, testing::ValuesIn(ReadCases()), TestSupport::CheckCaseName());

TEST(CapiCheck, CleanFixtureHasNoFindingSteadyOrTransient)
{
    for (const char* run : {"steady", "transient"}) {
        std::vector<std::unique_ptr<HostProject>> projects;
        projects.push_back(Fixture("clean", run));
        const CheckPtr check = CheckAll(projects);
        EXPECT_EQ(Describe(Findings(check.get())), "no findings") << run;
        // Must stop the test here, because the next line reads the first plan.
        ASSERT_EQ(Plans(check.get()).size(), 1u);
        EXPECT_EQ(Plans(check.get())[0].status, TANDREL_PROJECT_WRITTEN);
    }
}

// Each finding names its own project, and the check goes on past a project
// that the write would stop at.
TEST(CapiCheck, FindingsOfAListNameTheirProjects)
{
    // The order fixes the expected numbers: the faulty projects are 1 and 2, and a clean one
    // follows them to show that the check reached the end of the list.
    std::vector<std::unique_ptr<HostProject>> projects;
    projects.push_back(Fixture("clean", "steady"));
    projects.push_back(Fixture("no-features-bc", "steady"));
    projects.push_back(Fixture("unmatched-node-key", "steady"));
    projects.push_back(Fixture("clean", "steady"));
    const CheckPtr check = CheckAll(projects);

    std::vector<std::pair<std::size_t, std::string>> rules;
    for (const tandrel_finding& finding : Findings(check.get())) {
        // Only errors are compared, so a warning or note does not fail the test, though the
        // failure message would list it.
        if (finding.severity == TANDREL_SEVERITY_ERROR) {
            rules.emplace_back(finding.project, finding.rule);
        }
    }
    // Comparing whole vectors also pins the order and rules out extra errors.
    const std::vector<std::pair<std::size_t, std::string>> expected{{1, "no-features-bc"}, {2, "unmatched-node-key"}};
    EXPECT_EQ(rules, expected) << Describe(Findings(check.get()));

    const std::vector<tandrel_project_plan> plans = Plans(check.get());
    ASSERT_EQ(plans.size(), 4u);
    // An error finding and the plan's status are separate things: project 2 has an error and is
    // still planned as written, while project 1 is not.
    const std::int32_t statuses[] = {TANDREL_PROJECT_WRITTEN, TANDREL_PROJECT_NO_FEATURES_BC, TANDREL_PROJECT_WRITTEN,
                                     TANDREL_PROJECT_WRITTEN};
    for (std::size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i].status, statuses[i]) << "project " << i;
        // Only project 1, which lacks the features, plans no boundary condition; the others plan 2
        // each.
        EXPECT_EQ(plans[i].boundary_condition_count, i == 1 ? 0u : 2u) << "project " << i;
    }
}

// One row of the expected plan. An empty NodeId means that the boundary condition is not coupled
// to a node.
struct ExpectedBc {
    std::string Path;
    std::size_t Line;
    std::string Guid;
    std::string Name;
    std::string Type;
    std::size_t FaceCount;
    std::optional<std::uint16_t> NodeId;
};

// Compares the whole plan of one transient project field by field, then checks its goals against
// the separate goal values call.
TEST(CapiCheck, PlanOfTheTransientExample)
{
    std::vector<std::unique_ptr<HostProject>> projects;
    projects.push_back(std::make_unique<HostProject>(Widen(ReadBytes(Examples / "pump-housing.settings")),
                                                     ReadNodeMap(Examples / "pump-housing.nodemap.json"),
                                                     tandrel_transient_data{0.01, 3600}));
    const CheckPtr check = CheckAll(projects);
    EXPECT_EQ(Describe(Findings(check.get())), "no findings");
    const std::vector<tandrel_project_plan> plans = Plans(check.get());
    ASSERT_EQ(plans.size(), 1u);
    const tandrel_project_plan& plan = plans[0];
    EXPECT_EQ(plan.status, TANDREL_PROJECT_WRITTEN);
    EXPECT_EQ(plan.transient, 1);

    const ExpectedBc expected[] = {
        {"Features_BC[0]/BC[0]", 65, "{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}", "Coolant inlet", "Inlet Mass Flow", 2,
         12},
        {"Features_BC[0]/BC[1]", 73, "{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}", "Coolant outlet", "Static Pressure", 2,
         17},
        {"Features_BC[0]/BC[2]", 81, "{4B5C6D7E-8F90-4A1B-8C2D-E3F4A5B6C7D8}", "Motor flange heat flux", "Heat Flux", 3,
         std::nullopt},
        {"Features_BC[0]/BC[3]", 88, "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}", "Bypass inlet", "Inlet Volume Flow", 1,
         23},
        {"Features_BC[0]/BC[4]", 96, "{E9D8C7B6-A5F4-4E3D-9C2B-1A0F9E8D7C6B}", "Vent to environment",
         "Environment Pressure", 1, std::nullopt},
    };
    // The loop indexes both arrays by the same i, so the counts must agree before it starts.
    ASSERT_EQ(plan.boundary_condition_count, std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const tandrel_planned_boundary_condition& bc = plan.boundary_conditions[i];
        SCOPED_TRACE(expected[i].Path);
        // The index is the position in the plan, which here is also the number in the path's last
        // brackets.
        EXPECT_EQ(bc.index, i);
        EXPECT_EQ(Narrow(bc.path), expected[i].Path);
        EXPECT_EQ(bc.line, expected[i].Line);
        EXPECT_EQ(Narrow(bc.guid), expected[i].Guid);
        EXPECT_EQ(bc.has_name, 1);
        EXPECT_EQ(Narrow(bc.name), expected[i].Name);
        EXPECT_EQ(bc.has_type, 1);
        EXPECT_EQ(Narrow(bc.type), expected[i].Type);
        EXPECT_EQ(bc.face_count, expected[i].FaceCount);
        EXPECT_EQ(bc.coupled, expected[i].NodeId ? 1 : 0);
        // An uncoupled boundary condition must report 0, so coupled has to be read before the id
        // means anything.
        EXPECT_EQ(bc.node_id, expected[i].NodeId.value_or(0));
    }

    ASSERT_EQ(plan.time_step_count, 1u);
    EXPECT_EQ(Narrow(plan.time_steps[0].path), "AmbientParameter[0]/ExcelParameterCollection[0]/ExcelParameter[2]");
    EXPECT_EQ(plan.time_steps[0].line, 19u);
    // The step of 0.01 is planned as text with six decimals, whereas the duration of 3600 appears
    // below without any.
    EXPECT_EQ(Narrow(plan.time_steps[0].text), "0.010000");
    EXPECT_EQ(plan.has_max_phys_time, 1);
    EXPECT_EQ(Narrow(plan.max_phys_time), "3600");

    // The goal values the host gets, with the ambient parameter each comes
    // from (code 0 prefers type 3 to type 0, code 17 type 4 to type 0).
    struct ExpectedGoal {
        std::string Guid;
        std::int32_t Parameter;
        double Value;
        // Empty would mean no ambient parameter. The plan needs a separate flag for that because 0
        // is a real type: the goal with code 17 expects type 0 with the flag at 1.
        std::optional<std::int32_t> ExcelParameterType;
    };
    // The rows are matched by position, so they must stand in the order in which the plan lists
    // its goals, here ascending by GUID.
    const ExpectedGoal goals[] = {
        {"{1E2F3A4B-5C6D-4E7F-8091-A2B3C4D5E6F7}", 1, 293.19999999999999, 1},
        {"{5A6B7C8D-9E0F-4A1B-9C2D-3E4F5A6B7C8D}", 17, 101325, 0},
        {"{7D3B1F2A-4C5E-4F60-8A9B-0C1D2E3F4A5B}", 0, 101000, 3},
        {"{C0FFEE11-2233-4455-8677-8899AABBCCDD}", 44, 0.5, 100},
    };
    ASSERT_EQ(plan.goal_count, std::size(goals));
    for (std::size_t i = 0; i < std::size(goals); ++i) {
        const tandrel_planned_goal& goal = plan.goals[i];
        SCOPED_TRACE(goals[i].Guid);
        EXPECT_EQ(Narrow(goal.guid), goals[i].Guid);
        EXPECT_EQ(goal.parameter, goals[i].Parameter);
        // The values are compared exactly, without a tolerance.
        EXPECT_EQ(goal.initial_value, goals[i].Value);
        EXPECT_EQ(goal.has_excel_parameter_type, goals[i].ExcelParameterType ? 1 : 0);
        EXPECT_EQ(goal.excel_parameter_type, goals[i].ExcelParameterType.value_or(0));
    }

    // The same goals, in the same order, as the goal values entry gives them.
    const std::u16string text = Widen(ReadBytes(Examples / "pump-housing.settings"));
    tandrel_goal_values* values = nullptr;
    // This call gets only the settings text, with no node map or transient data, and must still
    // arrive at the same values.
    ASSERT_EQ(tandrel_collect_goal_initial_values(Text(text), &values), TANDREL_OK);
    std::size_t count = 0;
    const tandrel_goal_value* entries = tandrel_goal_values_entries(values, &count);
    ASSERT_EQ(count, plan.goal_count);
    for (std::size_t i = 0; i < count; ++i) {
        // Both sides are narrowed because the structs hold pointers and lengths, and it is the
        // characters that must agree.
        EXPECT_EQ(Narrow(entries[i].guid), Narrow(plan.goals[i].guid));
        EXPECT_EQ(entries[i].value, plan.goals[i].initial_value);
    }
    // The entries were obtained from this object, so it is freed only after the last of them has
    // been read.
    tandrel_goal_values_free(values);
}

// Uses the same settings and node map as the transient example and leaves out only the transient
// data, so any difference in the plan comes from that.
TEST(CapiCheck, SteadyPlanChangesNoTime)
{
    std::vector<std::unique_ptr<HostProject>> projects;
    projects.push_back(std::make_unique<HostProject>(Widen(ReadBytes(Examples / "pump-housing.settings")),
                                                     ReadNodeMap(Examples / "pump-housing.nodemap.json"),
                                                     std::nullopt));
    const CheckPtr check = CheckAll(projects);
    const std::vector<tandrel_project_plan> plans = Plans(check.get());
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].transient, 0);
    EXPECT_EQ(plans[0].time_step_count, 0u);
    EXPECT_EQ(plans[0].has_max_phys_time, 0);
    // With the flag at 0 the text must be empty too, so a host that skips the flag does not pick
    // up a leftover time.
    EXPECT_EQ(plans[0].max_phys_time.length, 0u);
    // The boundary conditions do not depend on the run: the same 5 are planned as in the transient
    // case.
    EXPECT_EQ(plans[0].boundary_condition_count, 5u);
}

} // namespace
