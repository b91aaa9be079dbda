// `check` and `bcs` through the real process: the finding lines, the plan,
// the JSON and the Graphviz picture, on the check's fixtures (one document
// per rule, tests/data/check) and on the examples.

#include "CheckFixtures.h"
#include "ToolProcess.h"
#include "support/TempFolder.h"

#include <tandrelxml/check/ProjectCheck.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace CliTest;
namespace Check = Tessaly::CorvaneUtils::Check;
using CliTest::ToolRun;
using TestSupport::ReadFileBytes;
using Json = nlohmann::json;

// A std::string rather than the bare macro, so that Examples + "/name" joins two strings.
const std::string Examples = TANDREL_EXAMPLES_DIR;

// Recognises lines such as "a.settings:22: warning: goal-without-value: ..." by the severity
// between its colons. Lines that begin with two spaces belong to the plan's tables, whose cells
// may hold any text from the document, and are left out.
bool IsFindingLine(const std::string& line)
{
    for (const char* severity : {": error: ", ": warning: ", ": note: "}) {
        if (line.find(severity) != std::string::npos && line.rfind("  ", 0) != 0) {
            return true;
        }
    }
    return false;
}

// A path as a JSON string's letters (a Windows path's backslashes).
std::string JsonEscaped(const std::string& path)
{
    // A quote would end the JSON string and a backslash would start an escape, so each gets a
    // backslash in front: C:\jobs becomes C:\\jobs. Other characters are copied as they are, which
    // suits paths but not arbitrary text.
    std::string escaped;
    for (const char c : path) {
        if (c == '\\' || c == '"') {
            escaped.push_back('\\');
        }
        escaped.push_back(c);
    }
    return escaped;
}

// Runs the tool with a scratch folder of its own for each test, since GoogleTest builds a new
// fixture object every time. Outputs, maps and jobs of one test therefore cannot be seen by
// another, and the same file names can be used again.
class CheckCommandTest : public ::testing::Test {
protected:
    // The further arguments are appended to a copy, so a test can run one argument list twice,
    // plain and with "--json", without building it anew. The input is what the tool reads for the
    // settings name "-".
    ToolRun Run(std::vector<std::string> args, const std::vector<std::string>& more = {}, const std::string& input = {})
    {
        args.insert(args.end(), more.begin(), more.end());
        return CliTest::RunTool(args, m_scratch.Path(), input);
    }

    std::string Scratch(const std::string& name) const { return m_scratch.Path(name).string(); }

    // Returns the full path of the file it wrote, ready to be used as an argument. Existing bytes
    // under that name are not meant to be kept; tests that need two files give two names.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        TestSupport::WriteFileBytes(m_scratch.Path(name), bytes);
        return Scratch(name);
    }

    TestSupport::TempFolder m_scratch;
};

// One test per row of the fixture table: the finding line and its JSON.
class CheckCommandFixture : public CheckCommandTest, public testing::WithParamInterface<CheckCase> {};

// Runs each row twice, for text and for JSON, and expects the same finding and the same exit
// status from both. WithParamInterface is used because the base class is already a testing::Test,
// which TestWithParam would bring in a second time.
TEST_P(CheckCommandFixture, GivesTheFindingOfItsRule)
{
    const CheckCase& c = GetParam();
    const std::string settings = Fixture(c.Fixture + ".settings");
    const std::vector<std::string> options = RunOptions(c.Fixture, c.Run);
    const ToolRun text = Run({"check", settings}, options);
    // The library's own tests use this row for its finding about bad transient data. Here the
    // option parser refuses the 0 first, with status 2 and nothing but the usage message, so there
    // is no finding line or JSON to look at and the test ends.
    if (c.Run == "transient:0:3600") {
        // The tool never hands the library a time step of 0.
        EXPECT_EQ(2, text.Status);
        EXPECT_EQ("tandrel-xml: --time-step: must be a finite number above 0, not \"0\" (see tandrel-xml help check)\n",
                  text.Err);
        return;
    }
    // Only an error makes the status 1; a row with a warning or a note must still end with 0. A
    // fixture for a warning may therefore not contain an error as well.
    EXPECT_EQ(c.Severity == "error" ? 1 : 0, text.Status) << text.Err;
    EXPECT_EQ("", text.Err);
    const std::string start =
        settings + (c.Line == 0 ? "" : ":" + std::to_string(c.Line)) + ": " + c.Severity + ": " + c.Rule + ": ";
    const std::string end = c.Path.empty() ? "" : " [" + c.Path + "]";
    bool found = false;
    for (const std::string& line : Lines(text.Out)) {
        // Front and end are matched and the message between them is left free. The size test has
        // to come before the subtraction: for a line shorter than the end, the unsigned difference
        // would wrap round and compare would throw std::out_of_range.
        found = found || (line.rfind(start, 0) == 0 && line.size() >= end.size() &&
                          line.compare(line.size() - end.size(), end.size(), end) == 0);
    }
    EXPECT_TRUE(found) << start << "..." << end << " not in\n" << text.Out;

    const ToolRun json = Run({"check", settings, "--json"}, options);
    EXPECT_EQ(text.Status, json.Status);
    const Json parsed = Json::parse(json.Out);
    // Asserted, because the code below indexes the first project directly.
    ASSERT_EQ(1u, parsed["projects"].size());
    EXPECT_EQ(settings, parsed["projects"][0]["settings"]);
    // The same row in JSON terms: a line of 0 becomes null, while a missing path stays an empty
    // string. The message is tested for being a string and nothing more, as its wording is pinned
    // elsewhere.
    const Json expected = {
        {"rule", c.Rule}, {"severity", c.Severity}, {"path", c.Path}, {"line", c.Line == 0 ? Json() : Json(c.Line)}};
    // Cleared before the second search, or the match in the text output would let the JSON pass
    // unseen.
    found = false;
    for (const Json& finding : parsed["projects"][0]["findings"]) {
        found = found || (finding["rule"] == expected["rule"] && finding["severity"] == expected["severity"] &&
                          finding["path"] == expected["path"] && finding["line"] == expected["line"] &&
                          finding["message"].is_string());
    }
    EXPECT_TRUE(found) << expected.dump() << " not in " << json.Out;
}

// Makes one test per table row, named by CheckCaseName, so a failure shows which row it belongs
// to.
INSTANTIATE_TEST_SUITE_P(Cases, CheckCommandFixture, testing::ValuesIn(ReadCases()), TestSupport::CheckCaseName());

// Every rule has its fixture, but a path holding a NUL, which neither the
// command line nor a job can give, and the outputs of a job.
TEST(CheckCommandFixtures, CoverEveryRule)
{
    std::set<std::string> rules;
    for (const CheckCase& c : ReadCases()) {
        rules.insert(c.Rule);
    }
    // The outputs of a job have their job fixtures (below).
    rules.insert({"output-collision", "output-replaces-settings"});
    // This loop ends at SharedNode and so does not ask for a fixture for NodeKeyTakenAsGuid, which
    // follows it; that rule depends on --match-guids and has its own test further down. A rule
    // added behind SharedNode needs a test of its own or a new bound.
    for (int rule = 0; rule <= static_cast<int>(Check::CheckRule::SharedNode); ++rule) {
        if (static_cast<Check::CheckRule>(rule) == Check::CheckRule::OutputPathHoldsNul) {
            continue;
        }
        EXPECT_EQ(1u, rules.count(Check::RuleId(static_cast<Check::CheckRule>(rule))))
            << Check::RuleId(static_cast<Check::CheckRule>(rule));
    }
}

TEST_F(CheckCommandTest, AJobsOutputsThatReplaceItsFilesAreFindings)
{
    // The job fixtures name the settings fixtures beside them; nothing is written.
    const struct {
        // Status and line go together: the collision is an error and gives 1, replacing the
        // settings file is a warning and gives 0. The line is compared to its very end, newline
        // included, so anything after the message, such as a path in brackets, would fail.
        const char* Job;
        int Status;
        std::string Line; // after "SETTINGS: "
    } cases[] = {
        {"output-collision.job.json", 1,
         "error: output-collision: the output " + Fixture("./same.xml") + " is also the output of project 1"},
        {"output-replaces-settings.job.json", 0,
         "warning: output-replaces-settings: the output " + Fixture("clean.settings") +
             " is this project's own settings file: the settings document will be replaced by its configuration "
             "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Job);
        // Taken before the run because the second job names this very file as its output. If check
        // wrote anything, the comparison at the end of the loop would show it.
        const std::string before = ReadFileBytes(Fixture("clean.settings"));
        const ToolRun run = Run({"check", "--job", Fixture(c.Job)});
        EXPECT_EQ(c.Status, run.Status) << run.Err;
        EXPECT_EQ("", run.Err);
        EXPECT_NE(std::string::npos, run.Out.find(Fixture("clean.settings") + ": " + c.Line + "\n")) << run.Out;
        const ToolRun json = Run({"check", "--job", Fixture(c.Job), "--json"});
        EXPECT_EQ(c.Status, json.Status);
        // The finding belongs to the last project of the job. For the collision that is the later
        // of the two, and its message points back to project 1. Neither finding has a place in the
        // document, so line is null and path is empty.
        const Json finding = Json::parse(json.Out)["projects"].back()["findings"][0];
        EXPECT_EQ(Json(nullptr), finding["line"]);
        EXPECT_EQ("", finding["path"]);
        EXPECT_EQ(before, ReadFileBytes(Fixture("clean.settings")));
        EXPECT_FALSE(fs::exists(Fixture("same.xml")));
    }
}

TEST_F(CheckCommandTest, TheCleanDocumentAndTheExamplesGiveNoFinding)
{
    // The last column is the number of projects, 1 for a settings file and 2 for the job. It is
    // compared with the plan headings in the text and with the array in the JSON, so a project
    // dropped from either output is noticed.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        std::size_t Projects;
    } cases[] = {
        {"clean, steady", {"check", Fixture("clean.settings"), "--node-map", Fixture("clean.nodemap.json")}, 1},
        {"clean, transient",
         {"check", Fixture("clean.settings"), "--node-map", Fixture("clean.nodemap.json"), "--time-step", "0.01",
          "--duration", "3600"},
         1},
        {"pump housing",
         {"check", Examples + "/pump-housing.settings", "--node-map", Examples + "/pump-housing.nodemap.json",
          "--time-step", "0.01", "--duration", "3600"},
         1},
        {"heat exchanger, steady", {"check", Examples + "/heat-exchanger.settings"}, 1},
        {"the job", {"check", "--job", Examples + "/transient-job.json"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ToolRun text = Run(c.Args);
        EXPECT_EQ(0, text.Status) << text.Err;
        EXPECT_EQ("", text.Err);
        std::size_t headings = 0;
        for (const std::string& line : Lines(text.Out)) {
            EXPECT_FALSE(IsFindingLine(line)) << line;
            // Counts the headings that announce a write. A refused project has another heading, so
            // a count equal to the number of projects also says that none was refused.
            headings += line.find(" run; write writes its configuration file") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(c.Projects, headings) << text.Out;

        const ToolRun json = Run(c.Args, {"--json"});
        // The same arguments with --json added, so both outputs describe the same run.
        EXPECT_EQ(0, json.Status) << json.Err;
        const Json parsed = Json::parse(json.Out);
        ASSERT_EQ(c.Projects, parsed["projects"].size());
        for (const Json& project : parsed["projects"]) {
            // An empty array is expected, not null and not a missing member, so that a reader of
            // the JSON can loop over it without a test.
            EXPECT_EQ(Json::array(), project["findings"]);
            EXPECT_EQ("written", project["plan"]["status"]);
        }
    }
}

// A coupled transient project in a few lines: a goal without a value, a
// name with quotes, a backslash and an unpaired surrogate.
const std::string Small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<settings product=\"regression test\" version =\"1\">\n"
                          "<AmbientParameter index=\"0\">\n"
                          "<ExcelParameterCollection index=\"0\">\n"
                          "<ExcelParameter index=\"0\">\n"
                          "<ExcelParameterType value=\"1\"/>\n"
                          "<ExcelParameterValue value=\"-inf\"/>\n"
                          "</ExcelParameter>\n"
                          "<ExcelParameter index=\"1\">\n"
                          "<ExcelParameterType value=\"1077\"/>\n"
                          "<ExcelParameterValue value=\"1\"/>\n"
                          "</ExcelParameter>\n"
                          "</ExcelParameterCollection>\n"
                          "</AmbientParameter>\n"
                          "<ConvergenceOptions index=\"0\">\n"
                          "<MaxPhysTime value=\"0\"/>\n"
                          "<GoalsInfo index=\"0\">\n"
                          "<GoalInfo index=\"0\">\n"
                          "<GUID value=\"{11111111-2222-4333-8444-555555555555}\"/>\n"
                          "<Parameter value=\"1\"/>\n"
                          "</GoalInfo>\n"
                          "<GoalInfo index=\"1\">\n"
                          "<GUID value=\"{11111111-2222-4333-8444-666666666666}\"/>\n"
                          "<Parameter value=\"44\"/>\n"
                          "</GoalInfo>\n"
                          "</GoalsInfo>\n"
                          "</ConvergenceOptions>\n"
                          "<Features_BC index=\"0\">\n"
                          "<BC index=\"0\">\n"
                          "<GUID value=\"g1\"/>\n"
                          "<Faces_Keys size=\"2\"> 5 6 </Faces_Keys>\n"
                          "</BC>\n"
                          "<BC index=\"1\">\n"
                          "<GUID value=\"g2\"/>\n"
                          "<Name value=\"say \"hi\" \\ W\xC3\xA4\xED\xA0\x80rme\"/>\n"
                          "<Type value=\"Wall\"/>\n"
                          "</BC>\n"
                          "</Features_BC>\n"
                          "</settings>\n";

// Has ConvergenceOptions but no Features_BC, so the text test below gets a refusal with a single
// cause and one finding.
const std::string NoFeatures = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<settings product=\"regression test\" version =\"1\">\n"
                               "<ConvergenceOptions index=\"0\">\n"
                               "</ConvergenceOptions>\n"
                               "</settings>\n";

TEST_F(CheckCommandTest, TheJsonIsExactlyInItsShape)
{
    const std::string settings = Write("small.settings", Small);
    // "g1" couples BC[0] to node 7. "nowhere" matches no GUID and gives the error that makes the
    // status 1, while the other two findings are warnings.
    const ToolRun run = Run({"check", settings, "--node", "g1=7", "--node", "nowhere=9", "--time-step", "0.01",
                             "--duration", "5", "--json"});
    EXPECT_EQ(1, run.Status) << run.Err;
    EXPECT_EQ(
        "{\"projects\": [{\"settings\": " + nlohmann::json(settings).dump() +
            ", \"findings\": ["
            "{\"rule\": \"unmatched-node-key\", \"severity\": \"error\", \"path\": \"\", \"line\": null, \"message\": "
            "\"node-map key \\\"nowhere\\\" matches no boundary condition's \\\"GUID\\\" text: network node 9 is not "
            "coupled\"}, "
            "{\"rule\": \"goal-without-value\", \"severity\": \"warning\", \"path\": "
            "\"ConvergenceOptions[0]/GoalsInfo[0]/GoalInfo[1]\", \"line\": 22, \"message\": \"no ambient Excel "
            "parameter of type 100 (for parameter code 44) is present: goal "
            "\\\"{11111111-2222-4333-8444-666666666666}\\\" starts at 0.0\"}, "
            "{\"rule\": \"not-well-formed-output\", \"severity\": \"warning\", \"path\": "
            "\"Features_BC[0]/BC[1]/Name\", "
            "\"line\": 35, \"message\": \"the value of \\\"Name\\\" holds a double quote, which ends the attribute: "
            "the configuration file will not be well-formed XML\"}], "
            "\"plan\": {\"status\": \"written\", \"transient\": true, \"boundaryConditions\": ["
            "{\"index\": 0, \"path\": \"Features_BC[0]/BC[0]\", \"line\": 29, \"guid\": \"g1\", \"name\": null, "
            "\"type\": null, \"faceCount\": 2, \"nodeId\": 7}, "
            "{\"index\": 1, \"path\": \"Features_BC[0]/BC[1]\", \"line\": 33, \"guid\": \"g2\", \"name\": \"say "
            "\\\"hi\\\" \\\\ W\xC3\xA4\\ud800rme\", \"type\": \"Wall\", \"faceCount\": 0, \"nodeId\": null}], "
            "\"timeSteps\": [{\"path\": \"AmbientParameter[0]/ExcelParameterCollection[0]/ExcelParameter[1]\", "
            "\"line\": 9, \"text\": \"0.010000\"}], \"maxPhysTime\": \"5\", \"goals\": ["
            "{\"guid\": \"{11111111-2222-4333-8444-555555555555}\", \"parameter\": 1, \"initialValue\": \"-inf\", "
            "\"excelParameterType\": 1}, "
            "{\"guid\": \"{11111111-2222-4333-8444-666666666666}\", \"parameter\": 44, \"initialValue\": 0, "
            "\"excelParameterType\": null}]}}]}\n",
        run.Out);

    // --ignore leaves a rule out, and with it the error.
    const ToolRun ignored = Run({"check", settings, "--node", "g1=7", "--node", "nowhere=9", "--json", "--ignore",
                                 "unmatched-node-key,goal-without-value", "--ignore", "not-well-formed-output"});
    // One --ignore takes several ids separated by commas, and a repeated option adds to the
    // earlier one. The status follows the findings that are left, so it is 0 although the key
    // "nowhere" still couples nothing.
    EXPECT_EQ(0, ignored.Status) << ignored.Err;
    EXPECT_NE(std::string::npos, ignored.Out.find("\"findings\": [], \"plan\": ")) << ignored.Out;
}

TEST_F(CheckCommandTest, TheTextGivesTheFindingsThenAPlanPerProject)
{
    // Both settings files lie beside the job, which names them without a folder. The expected
    // output has their full scratch paths, so names in a job are resolved against the job's own
    // folder.
    Write("small.settings", Small);
    Write("bare.settings", NoFeatures);
    const std::string job = Write("job.json", R"({"projects": [
        {"settings": "small.settings", "output": "small.xml", "nodeMap": {"g1": 7},
         "transient": {"timeStep": 0.01, "duration": 5}},
        {"settings": "bare.settings", "output": "bare.xml"}]})");
    const ToolRun run = Run({"check", "--job", job});
    // One project is fine apart from warnings, the other is refused. The error of the second
    // decides the status of the whole job.
    EXPECT_EQ(1, run.Status) << run.Err;
    const std::string small = Scratch("small.settings");
    const std::string bare = Scratch("bare.settings");
    // The findings of all projects come first, then an empty line and one plan per project, with
    // an empty line between plans. Column widths count characters, not bytes: the name in BC[1]
    // has 17 characters in 20 bytes, and the heading "Name" is padded to 17 plus the gap of two.
    // Empty lists are printed as "none", and a steady run says "unchanged" for MaxPhysTime.
    EXPECT_EQ(small +
                  ":22: warning: goal-without-value: no ambient Excel parameter of type 100 (for parameter code "
                  "44) is present: goal \"{11111111-2222-4333-8444-666666666666}\" starts at 0.0 "
                  "[ConvergenceOptions[0]/GoalsInfo[0]/GoalInfo[1]]\n" +
                  small +
                  ":35: warning: not-well-formed-output: the value of \"Name\" holds a double quote, which ends the "
                  "attribute: the configuration file will not be well-formed XML [Features_BC[0]/BC[1]/Name]\n" +
                  bare +
                  ": error: no-features-bc: the document has no \"Features_BC\" node: the write refuses the "
                  "project\n"
                  "\n" +
                  small + ": transient run; write writes its configuration file to " + Scratch("small.xml") +
                  "\n"
                  "  coupled boundary conditions:\n"
                  "    BC  GUID  Name  Type  faces  node  line\n"
                  "    0   g1    -     -     2      7     29\n"
                  "  boundary conditions left as they are:\n"
                  "    BC  GUID  Name               Type  faces  line\n"
                  "    1   g2    say \"hi\" \\ W\xC3\xA4\xED\xA0\x80rme  Wall  0      33\n"
                  "  nodes that get the time step:\n"
                  "    line  node                                                               time step\n"
                  "    9     AmbientParameter[0]/ExcelParameterCollection[0]/ExcelParameter[1]  0.010000\n"
                  "  MaxPhysTime: 5\n"
                  "  goals:\n"
                  "    GUID                                    parameter  initial value  from Excel parameter type\n"
                  "    {11111111-2222-4333-8444-555555555555}  1          -inf           1\n"
                  "    {11111111-2222-4333-8444-666666666666}  44         0              none (0.0)\n"
                  "\n" +
                  bare +
                  ": steady run; write refuses the project: the document has no \"Features_BC\" node\n"
                  "  coupled boundary conditions: none\n"
                  "  boundary conditions left as they are: none\n"
                  "  nodes that get the time step: none\n"
                  "  MaxPhysTime: unchanged\n"
                  "  goals: none\n",
              run.Out);
    // The plan speaks of a file to be written, yet check must not create it, neither for the
    // accepted project nor for the refused one.
    EXPECT_FALSE(fs::exists(Scratch("small.xml")));
    EXPECT_FALSE(fs::exists(Scratch("bare.xml")));
}

// The goal values of `goals --raw --json`, GUID text -> value.
Json RawGoals(const ToolRun& run)
{
    // EXPECT is used because an ASSERT can stand just in functions that return void. A failed run
    // is thus recorded with its error text before the parse, which may throw on empty output.
    EXPECT_EQ(0, run.Status) << run.Err;
    return Json::parse(run.Out);
}

TEST_F(CheckCommandTest, ThePlanIsWhatTheWriteAndTheGoalsDo)
{
    // These arguments are shared by check and write, so both see the same project. The settings
    // path has to stay in front, as the write command below picks it out by its position.
    const std::vector<std::string> project = {Examples + "/pump-housing.settings",
                                              "--node-map",
                                              Examples + "/pump-housing.nodemap.json",
                                              "--time-step",
                                              "0.01",
                                              "--duration",
                                              "3600"};
    std::vector<std::string> check = {"check"};
    check.insert(check.end(), project.begin(), project.end());
    const Json plan = Json::parse(Run(check, {"--json"}).Out)["projects"][0]["plan"];

    // The output path belongs directly after the settings path, so the list is put together in two
    // steps: the first element, the output, then the options from the second element on.
    std::vector<std::string> write = {"write", project[0], Scratch("pump.xml")};
    write.insert(write.end(), project.begin() + 1, project.end());
    // Asserted, since everything after it reads the file that this run writes.
    ASSERT_EQ(0, Run(write).Status);
    const std::string written = TestSupport::ReadTextFileBytes(Scratch("pump.xml"));

    // Counts the couplings actually compared. Without the expected 3 at the end, a plan with no
    // node ids would skip every turn of the loop and pass.
    std::size_t coupled = 0;
    for (const Json& bc : plan["boundaryConditions"]) {
        if (bc["nodeId"].is_null()) {
            continue;
        }
        ++coupled;
        EXPECT_NE(std::string::npos,
                  written.find("<Node_id value=\"" + std::to_string(bc["nodeId"].get<int>()) + "\"/>"));
        // A coupled boundary condition leaves "Features_BC".
        EXPECT_EQ(std::string::npos, written.find(bc["guid"].get<std::string>()));
    }
    EXPECT_EQ(3u, coupled);
    ASSERT_EQ(1u, plan["timeSteps"].size());
    // The plan gives the time step and MaxPhysTime as strings with the exact letters of the file,
    // so they can be searched for without formatting a number again.
    EXPECT_NE(std::string::npos,
              written.find("<ExcelParameterValue value=\"" + plan["timeSteps"][0]["text"].get<std::string>() + "\"/>"));
    EXPECT_NE(std::string::npos,
              written.find("<MaxPhysTime value=\"" + plan["maxPhysTime"].get<std::string>() + "\"/>"));

    // The plan is held against a second command that derives the goal values separately. The sizes
    // are compared first, because the loop starts from the plan's goals and would not notice one
    // that only the goals command lists.
    const Json goals = RawGoals(Run({"goals", project[0], "--raw", "--json"}));
    ASSERT_EQ(goals.size(), plan["goals"].size());
    for (const Json& goal : plan["goals"]) {
        EXPECT_EQ(goals[goal["guid"].get<std::string>()], goal["initialValue"]) << goal.dump();
    }
}

TEST_F(CheckCommandTest, UsageAndInputErrorsAreStatus2)
{
    const std::string settings = Write("small.settings", Small);
    // A null stands for a node that has still to be filled in, as in the output of bcs --template.
    // It is an input error, not a finding, so the check does not get as far as listing anything.
    const std::string nullMap = Write("null.json", R"({"g1": 7, "g2": null})");
    const std::string job = Write("job.json", R"({"projects": [{"settings": "small.settings", "output": "a.xml",
                                                   "nodeMap": {"g2": null}}]})");
    const std::string missing = Scratch("missing.settings");
    // Every rule, in the order of their ids, for an --ignore that names none.
    const std::string rules =
        "(rules: unmatched-node-key, no-features-bc, no-bc-list, no-convergence-options, no-time-step-parameter, "
        "bad-transient-data, bad-goal-guid, duplicate-goal-guid, document-truncated, mismatched-end-tag, "
        "array-size-mismatch, output-path-holds-nul, output-collision, duplicate-bc-guid, goal-without-value, "
        "goal-left-out, repeated-value, repeated-array, repeated-index, negative-index, not-well-formed-output, "
        "unexpected-header, unknown-tag, text-between-elements, value-reads-back-differently, face-keys-dropped, "
        "output-replaces-settings, already-configured, no-ambient-parameters, index-gap, shared-node, "
        "node-key-taken-as-guid)";
    // Message is the error text without the "tandrel-xml: " in front and the newline behind, which
    // the loop adds. The cases cover missing and conflicting arguments, files that cannot be
    // opened, null node ids and unknown rules. "Index-Gap" is refused although "index-gap" exists,
    // so rule ids are compared with their case.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"check"}, "check needs SETTINGS or --job JOB.json (see tandrel-xml help check)"},
        {{"check", settings, "--job", job}, "SETTINGS cannot be given with --job (see tandrel-xml help check)"},
        {{"check", "--job", job, "--node", "g1=1"}, "--node cannot be given with --job (see tandrel-xml help check)"},
        {{"check", settings, "--json", "--dot", "-"},
         "--dot: --dot - and --json both write standard output: give --dot a file"},
        {{"check", settings, "--ignore", "index-gap,no-such-rule"},
         "--ignore: unknown rule \"no-such-rule\" " + rules + " (see tandrel-xml help check)"},
        {{"check", missing}, missing + ": cannot open: No such file or directory"},
        {{"check", settings, "--node-map", nullMap},
         nullMap + ": the node id of \"g2\" is null: give the network node (0 to 65535) for BC[1] \"say \\\"hi\\\" "
                   "\\\\ W\xC3\xA4\\ud800rme\""},
        {{"check", "--job", job},
         job + ", project 1: the node id of \"g2\" is null: give the network node (0 to 65535) for BC[1] \"say "
               "\\\"hi\\\" \\\\ W\xC3\xA4\\ud800rme\""},
        {{"check", settings, "--time-step", "0.01"}, "--time-step needs --duration (see tandrel-xml help check)"},
        {{"bcs", missing}, missing + ": cannot open: No such file or directory"},
        {{"bcs", settings, "--json", "--template"},
         "--json cannot be given with --template (see tandrel-xml help bcs)"},
        {{"write", settings, Scratch("out.xml"), "--ignore", "Index-Gap"},
         "--ignore: unknown rule \"Index-Gap\" " + rules + " (see tandrel-xml help write)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const ToolRun run = Run(c.Args);
        // Status 2 keeps a wrong call apart from a document with errors, which gives 1. Standard
        // output must stay empty, so a script that reads it never gets half a result beside the
        // message.
        EXPECT_EQ(2, run.Status);
        EXPECT_EQ("", run.Out);
        EXPECT_EQ("tandrel-xml: " + c.Message + "\n", run.Err);
    }
    // The write with the unknown rule was otherwise complete, so this shows that the options are
    // tested before anything is written.
    EXPECT_FALSE(fs::exists(Scratch("out.xml")));
}

// Graphviz's dot, when the machine has it (make test installs it).
bool HaveDot()
{
    // The shell's "command -v" ends with 0 when it finds the program on the PATH; its output is
    // thrown away so that nothing mixes with the test log.
    return std::system("command -v dot >/dev/null 2>&1") == 0;
}

TEST_F(CheckCommandTest, TheDotPictureRendersWithEveryLabelQuoted)
{
    // Skipped rather than failed, so that a machine without Graphviz shows the gap in its test
    // report and the rest of the suite still counts.
    if (!HaveDot()) {
        GTEST_SKIP() << "Graphviz's dot is not installed (Debian graphviz; make test installs it)";
    }
    // GUIDs and names with quotes, backslashes, an entity and dot's own
    // escapes; a key that matches nothing, one boundary condition left.
    const std::string settings = Write("quoted.settings", "<?xml version=\"1.0\"?>\n<settings>\n"
                                                          "<Features_BC index=\"0\">\n"
                                                          "<BC index=\"0\">\n"
                                                          "<GUID value=\"{a\"b}\"/>\n"
                                                          "<Name value=\"in\\let \\N &amp; \\\"/>\n"
                                                          "</BC>\n"
                                                          "<BC index=\"1\">\n"
                                                          "<GUID value=\"left\\l\"/>\n"
                                                          "</BC>\n"
                                                          "</Features_BC>\n"
                                                          "</settings>\n");
    // In this raw string the JSON escapes are still in place: the first key reads {a"b} and
    // couples BC[0], the second reads x\"y and matches nothing. So the picture has one coupled
    // boundary condition, one left alone and one loose key.
    const std::string map = Write("quoted.json", R"({"{a\"b}": 3, "x\\\"y": 4})");
    const ToolRun toFile = Run({"check", settings, "--node-map", map, "--dot", Scratch("quoted.dot")});
    EXPECT_EQ(1, toFile.Status) << toFile.Err; // the unmatched key
    EXPECT_NE(std::string::npos, toFile.Out.find("error: unmatched-node-key")) << "the text still comes";
    // With a file name the graph goes to the file and the text is still printed; with "-" the
    // graph takes the place of the text. The bytes must be the same both ways, and position 0 for
    // the opening line shows that nothing comes before it.
    const ToolRun toOutput = Run({"check", settings, "--node-map", map, "--dot", "-"});
    EXPECT_EQ(ReadFileBytes(Scratch("quoted.dot")), toOutput.Out);
    EXPECT_EQ(0u, toOutput.Out.find("digraph coupling {\n"));

    const ToolRun job = Run({"check", "--job", Examples + "/transient-job.json", "--dot", Scratch("job.dot")});
    EXPECT_EQ(0, job.Status) << job.Err;
    // The pictures go to a folder apart from the graphs they are made from, so both can use the
    // same short names.
    TestSupport::TempFolder pictures;
    for (const char* name : {"quoted", "job"}) {
        SCOPED_TRACE(name);
        const std::string svg = (pictures.Path(name).string() + ".svg");
        const std::string err = (pictures.Path(name).string() + ".err");
        // The paths are put in single quotes for the shell, and the error output goes to a file.
        // Dot can end with 0 and still print warnings about a label it misread, so the file is
        // tested for being empty as well as the status for being 0.
        const std::string command =
            "dot -Tsvg '" + Scratch(std::string(name) + ".dot") + "' -o '" + svg + "' 2>'" + err + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
        EXPECT_EQ("", ReadFileBytes(err));
        const std::string picture = ReadFileBytes(svg);
        // The job's picture is looked at for its four nodes, a file name and a GUID. Dot writes a
        // hyphen in SVG text as &#45;, so the expected labels contain that form.
        if (std::string(name) == "job") {
            for (const char* label : {"network node 12", "network node 17", "network node 23", "network node 31",
                                      "pump&#45;housing.settings",
                                      "{6E7F8091&#45;A2B3&#45;4C4D&#45;9E5F&#45;"
                                      "60718293A4B5}"}) {
                EXPECT_NE(std::string::npos, picture.find(label)) << label;
            }
            continue;
        }
        // The texts come out as the document holds them.
        for (const char* label : {"{a&quot;b}", "in\\let \\N &amp;amp; \\", "left\\l", "not coupled: left as it is",
                                  "x\\&quot;y", "matches no boundary condition", "network node 3", "network node 4"}) {
            EXPECT_NE(std::string::npos, picture.find(label)) << label << " not in\n" << picture;
        }
    }
}

TEST_F(CheckCommandTest, BcsListsTheBoundaryConditionsForANodeMap)
{
    const std::string settings = Write("small.settings", Small);
    // This table is the one from the plan without the node column, as bcs is given no node map.
    // The columns are only as wide as their longest cell, so the expected text changes when Small
    // does.
    const ToolRun table = Run({"bcs", settings});
    EXPECT_EQ(0, table.Status) << table.Err;
    EXPECT_EQ("", table.Err);
    EXPECT_EQ("BC  GUID  Name               Type  faces  line\n"
              "0   g1    -                  -     2      29\n"
              "1   g2    say \"hi\" \\ W\xC3\xA4\xED\xA0\x80rme  Wall  0      33\n",
              table.Out);
    // Has the same members as the boundary conditions in check's JSON except nodeId. The unpaired
    // surrogate is escaped here too, while the table above passes its bytes through.
    const ToolRun json = Run({"bcs", settings, "--json"});
    EXPECT_EQ("{\"settings\": " + nlohmann::json(settings).dump() +
                  ", \"boundaryConditions\": ["
                  "{\"index\": 0, \"path\": \"Features_BC[0]/BC[0]\", \"line\": 29, \"guid\": \"g1\", \"name\": null, "
                  "\"type\": null, \"faceCount\": 2}, "
                  "{\"index\": 1, \"path\": \"Features_BC[0]/BC[1]\", \"line\": 33, \"guid\": \"g2\", \"name\": "
                  "\"say \\\"hi\\\" \\\\ W\xC3\xA4\\ud800rme\", \"type\": \"Wall\", \"faceCount\": 0}]}\n",
              json.Out);

    // The template of the example: every GUID once, in document order.
    const ToolRun pumpTemplate = Run({"bcs", Examples + "/pump-housing.settings", "--template"});
    // The template is JSON with a comment per line, which the node-map reader accepts. The comma
    // stands before the comment, since behind it it would be part of the comment; the last line
    // has a space in its place to keep the comments aligned. The count is worded too: "1 face" but
    // "2 faces".
    EXPECT_EQ(0, pumpTemplate.Status) << pumpTemplate.Err;
    EXPECT_EQ("{\n"
              "  \"{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}\": null, // BC[0] \"Coolant inlet\", Type \"Inlet Mass "
              "Flow\", 2 faces, line 65\n"
              "  \"{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}\": null, // BC[1] \"Coolant outlet\", Type \"Static "
              "Pressure\", 2 faces, line 73\n"
              "  \"{4B5C6D7E-8F90-4A1B-8C2D-E3F4A5B6C7D8}\": null, // BC[2] \"Motor flange heat flux\", Type "
              "\"Heat Flux\", 3 faces, line 81\n"
              "  \"{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}\": null, // BC[3] \"Bypass inlet\", Type \"Inlet Volume "
              "Flow\", 1 face, line 88\n"
              "  \"{E9D8C7B6-A5F4-4E3D-9C2B-1A0F9E8D7C6B}\": null  // BC[4] \"Vent to environment\", Type "
              "\"Environment Pressure\", 1 face, line 96\n"
              "}\n",
              pumpTemplate.Out);
    // Filled in, it runs; a null left in is refused naming its key.
    std::string filled = pumpTemplate.Out;
    // Each turn replaces the first null that is left with the next number, so the five keys get 1
    // to 5 from top to bottom. The loop ends when no null is found, which works because a number
    // never contains that word and the names in the comments do not either.
    for (int id = 1; filled.find("null") != std::string::npos; ++id) {
        filled.replace(filled.find("null"), 4, std::to_string(id));
    }
    const std::string map = Write("filled.json", filled);
    const ToolRun write = Run({"write", Examples + "/pump-housing.settings", Scratch("pump.xml"), "--node-map", map});
    EXPECT_EQ(0, write.Status) << write.Err;
    // The lambda is called on the spot and counts the elements in the written file. The search
    // goes on one character after each hit, or it would find the same one again. Five elements
    // mean that every filled-in key coupled its boundary condition.
    EXPECT_EQ(5, [&] {
        const std::string written = TestSupport::ReadTextFileBytes(Scratch("pump.xml"));
        int count = 0;
        for (auto at = written.find("<Node_id "); at != std::string::npos; at = written.find("<Node_id ", at + 1)) {
            ++count;
        }
        return count;
    }());
    // Fills in just the first key and leaves four nulls. The message names BC[2], not BC[1]: the
    // keys are gone through in the order of their text, where {4B5C... comes before {8F9E...
    std::string firstFilled = pumpTemplate.Out;
    firstFilled.replace(firstFilled.find("null"), 4, "1");
    const std::string halfFilled = Write("half.json", firstFilled);
    const ToolRun refused =
        Run({"write", Examples + "/pump-housing.settings", Scratch("half.xml"), "--node-map", halfFilled});
    EXPECT_EQ(2, refused.Status);
    EXPECT_EQ("tandrel-xml: " + halfFilled +
                  ": the node id of \"{4B5C6D7E-8F90-4A1B-8C2D-E3F4A5B6C7D8}\" is null: give the network node (0 to "
                  "65535) for BC[2] \"Motor flange heat flux\"\n",
              refused.Err);
    // The refusal comes before the output file is created, so a half-filled map cannot leave a
    // file with some couplings missing.
    EXPECT_FALSE(fs::exists(Scratch("half.xml")));
    // A job names the filled-in file as its node map, relative to the job.
    const std::string settingsPath = JsonEscaped(fs::absolute(Examples + "/pump-housing.settings").string());
    // The node map is given as a file name here, where other jobs give it as an object. The
    // settings path is absolute because the job lies in the scratch folder, and a relative path
    // would be looked for there.
    const std::string job = Write("job.json", "{\"projects\": [{\"settings\": \"" + settingsPath +
                                                  "\", \"output\": \"job.xml\", \"nodeMap\": \"filled.json\"}]}");
    const ToolRun batch = Run({"batch", job});
    EXPECT_EQ(0, batch.Status) << batch.Err;
    // The job and the single write must give the same bytes for the same input, so a difference
    // points to how the job hands its project on.
    EXPECT_EQ(ReadFileBytes(Scratch("pump.xml")), ReadFileBytes(Scratch("job.xml")));
    const std::string halfJob =
        Write("half-job.json", "{\"projects\": [{\"settings\": \"" + settingsPath +
                                   "\", \"output\": \"job.xml\", \"nodeMap\": \"half.json\"}]}");
    // For a map in a file the message names that file and reads the same from batch as from write.
    // A null written directly in a job is reported under the job and its project number instead.
    EXPECT_EQ(refused.Err, Run({"batch", halfJob}).Err);

    // A GUID given twice is one key; a document without boundary conditions
    // has nothing to list.
    EXPECT_EQ("{\n  \"{AAAAAAAA-0000-4000-8000-000000000001}\": null  // BC[0] \"Inlet\", Type \"Pressure\", 2 faces, "
              "line 27, also BC[1]\n}\n",
              Run({"bcs", Fixture("duplicate-bc-guid.settings"), "--template"}).Out);
    // Nothing to list is status 1, not the 2 of a wrong call: the file was read and simply has no
    // boundary conditions. The reason goes to the error output, so the table on standard output
    // stays empty.
    const ToolRun none = Run({"bcs", Fixture("no-features-bc.settings")});
    EXPECT_EQ(1, none.Status);
    EXPECT_EQ("", none.Out);
    EXPECT_EQ("tandrel-xml: " + Fixture("no-features-bc.settings") +
                  ": no boundary conditions: the document has no \"Features_BC\" node\n",
              none.Err);
    // From standard input, as the other commands read it.
    EXPECT_EQ(table.Out, Run({"bcs", "-"}, {}, Small).Out);
}

TEST_F(CheckCommandTest, HelpShowsTheNewCommandsWithExamples)
{
    const ToolRun help = Run({"--help"});
    // The blank after each command name makes sure that an example with arguments is found, not
    // just the name in a list of commands.
    for (const char* example : {"tandrel-xml check ", "tandrel-xml bcs "}) {
        EXPECT_NE(std::string::npos, help.Out.find(example)) << example;
    }
    // The heading is part of the searched text: "Examples:" where help check shows several and
    // "Example:" for the single one of bcs. The command line must follow directly below it.
    EXPECT_NE(std::string::npos, Run({"help", "check"}).Out.find("Examples:\n  tandrel-xml check "));
    EXPECT_NE(std::string::npos, Run({"help", "bcs"}).Out.find("Example:\n  tandrel-xml bcs "));
    // A cross build makes no man page: it would have to run the tool.
    if (std::string(TANDREL_MAN_PAGE).empty()) {
        return;
    }
    const std::string manPage = ReadFileBytes(TANDREL_MAN_PAGE);
    // In man page source .SS begins a subsection, so each of the two commands must have a section
    // of its own, not merely be mentioned.
    EXPECT_NE(std::string::npos, manPage.find(".SS check\n"));
    EXPECT_NE(std::string::npos, manPage.find(".SS bcs\n"));
}

} // namespace

namespace {

TEST_F(CheckCommandTest, MatchGuidsTakesAKeyWrittenOtherwiseOnlyWhenAskedFor)
{
    // Absolute for the sake of the jobs below, which lie in the scratch folder and would look for
    // a relative path there.
    const std::string settings = fs::absolute(Examples + "/pump-housing.settings").string();
    // The GUID of BC[3] in lower case and without its braces: the same GUID to a reader, but not
    // the same text.
    const std::string map = Write("lower.json", "{\"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d\": 3}");
    // Exact, as the host matches: the key couples nothing, an error.
    const ToolRun exact = Run({"write", settings, Scratch("exact.xml"), "--node-map", map});
    EXPECT_EQ(1, exact.Status);
    EXPECT_NE(std::string::npos, exact.Err.find("unmatched-node-key")) << exact.Err;
    // The identical call with one more option. The status goes from 1 to 0 and node 3 appears in
    // the file, so the difference is due to --match-guids alone.
    const ToolRun matched = Run({"write", settings, Scratch("matched.xml"), "--node-map", map, "--match-guids"});
    EXPECT_EQ(0, matched.Status) << matched.Err;
    EXPECT_NE(std::string::npos, ReadFileBytes(Scratch("matched.xml")).find("<Node_id value=\"3\"/>"));
    // check notes the key it took.
    const ToolRun check = Run({"check", settings, "--node-map", map, "--match-guids"});
    // Taking the key is reported as a note, which leaves the status at 0. The line is that of the
    // boundary condition it was taken for, 88 for BC[3], since the key itself has no line in the
    // document.
    EXPECT_EQ(0, check.Status) << check.Out;
    EXPECT_NE(std::string::npos,
              check.Out.find(":88: note: node-key-taken-as-guid: node-map key "
                             "\"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d\" is taken as the GUID text of \"BC[3]\""))
        << check.Out;
    // A job asks for it per project, and batch --match-guids for all.
    const std::string project =
        "{\"settings\": \"" + JsonEscaped(settings) + "\", \"output\": \"job.xml\", \"nodeMap\": \"lower.json\"";
    // The text in project is an object left open, so that a further member can be added before the
    // brace is closed. That way the jobs differ in matchGuids and in nothing else.
    const std::string asked = Write("asked.json", "{\"projects\": [" + project + ", \"matchGuids\": true}]}");
    const std::string plain = Write("plain.json", "{\"projects\": [" + project + "}]}");
    EXPECT_EQ(0, Run({"batch", asked}).Status);
    // Has to come before the next batch runs, because all of these jobs write to job.xml and a
    // later one would replace the bytes compared here.
    EXPECT_EQ(ReadFileBytes(Scratch("matched.xml")), ReadFileBytes(Scratch("job.xml")));
    // The same job without the member fails and with the option on the command line succeeds, so
    // the option reaches projects that do not ask for it themselves.
    EXPECT_EQ(1, Run({"batch", plain}).Status);
    EXPECT_EQ(0, Run({"batch", plain, "--match-guids"}).Status);
    // The number 1 is not taken for true. The member must be a JSON boolean, and the message says
    // in which project of which job it is not.
    const std::string wrong = Write("wrong.json", "{\"projects\": [" + project + ", \"matchGuids\": 1}]}");
    EXPECT_EQ("tandrel-xml: " + wrong + ", project 1: \"matchGuids\" must be true or false\n",
              Run({"batch", wrong}).Err);
}

} // namespace

namespace {

TEST_F(CheckCommandTest, ThePictureNamesProjectsAndPointsAKeyToTheBoundaryConditionItNearlyNames)
{
    const std::string settings = Examples + "/pump-housing.settings";
    // One digit off BC[3]'s GUID, and BC[0] coupled as it is.
    const std::string map = Write("near.json", "{\"{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5E}\": 9, "
                                               "\"{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}\": 10, "
                                               "\"{4B5C6D7E-8F90-4A1B-8C2D-E3F4A5B6C7D8}\": 2}");
    // The near miss couples nothing and is an error, hence status 1; the graph is printed all the
    // same, so the picture can be used to find the mistake.
    const ToolRun run = Run({"check", settings, "--node-map", map, "--dot", "-"});
    EXPECT_EQ(1, run.Status);
    const std::string& dot = run.Out;
    // The "\\n" in the expected text is a backslash and an n in the graph, which dot turns into a
    // line break: the project's name stands above the path of its settings.
    EXPECT_NE(std::string::npos, dot.find("label=\"Pump housing cooling\\n" + settings + "\";")) << dot;
    // The loose key is drawn dashed and red as a node of its own. Its number counts within the
    // project, and the project's number in front keeps the names apart when a job has several.
    EXPECT_NE(std::string::npos, dot.find("\"project 1 key 0\" [shape=note, label=\"node-map key\\n"
                                          "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5E}\\nmatches no boundary condition\", "
                                          "style=\"filled,dashed\", color=red3"))
        << dot;
    // The arrow leads from the key to BC[3], whose GUID ends in 5D where the key ends in 5E. It is
    // labelled "nearly" and dashed, so it cannot be taken for a coupling.
    EXPECT_NE(std::string::npos, dot.find("\"project 1 key 0\" -> \"project 1 bc 3\" [label=\"nearly\", style=dashed"))
        << dot;
    // Boundary conditions in document order, network nodes in numeric order.
    EXPECT_LT(dot.find("\"project 1 bc 0\" ["), dot.find("\"project 1 bc 4\" ["));
    // The ids 2, 9 and 10 were chosen because as text "10" would sort before "2". The bracket and
    // "shape" in the search pick the place where a node is defined, not an arrow that mentions it.
    EXPECT_LT(dot.find("\"network node 2\" [shape"), dot.find("\"network node 9\" [shape"));
    EXPECT_LT(dot.find("\"network node 9\" [shape"), dot.find("\"network node 10\" [shape"));
}

TEST_F(CheckCommandTest, SvgRendersThroughDotAndSaysSoWhenDotIsMissing)
{
    // The first half needs a real dot. The second half hides it from the tool on purpose, so it
    // depends on the machine no more than the skip allows.
    if (!HaveDot()) {
        GTEST_SKIP() << "Graphviz's dot is not installed (Debian graphviz; make test installs it)";
    }
    const std::string settings = Examples + "/pump-housing.settings";
    const std::string map = Write("near.json", "{\"{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5E}\": 9}");
    const ToolRun svg = Run({"check", settings, "--node-map", map, "--svg", Scratch("c.svg")});
    // The key that matches nothing makes the status 1, and the picture is written nevertheless:
    // findings do not hold it back.
    EXPECT_EQ(1, svg.Status) << svg.Err;
    EXPECT_NE(std::string::npos, ReadFileBytes(Scratch("c.svg")).find("<svg")) << svg.Err;
    ToolLimits noDot;
    // The tool's PATH is set to a folder that does not exist, so it finds no dot even where one is
    // installed. RunTool is called directly because the fixture's Run has no parameter for these
    // limits.
    noDot.PathVariable = Scratch("no-such-folder");
    const ToolRun missing =
        CliTest::RunTool({"check", settings, "--svg", Scratch("d.svg")}, m_scratch.Path(), {}, noDot);
    // A picture that cannot be made is status 2, even though the document itself would have
    // passed. The message offers --dot as the way that works without Graphviz, and no empty file
    // may be left under the name asked for.
    EXPECT_EQ(2, missing.Status);
    EXPECT_EQ("tandrel-xml: " + Scratch("d.svg") +
                  ": not written: Graphviz's dot is not installed (Debian: apt-get install graphviz); --dot FILE "
                  "writes the graph for it\n",
              missing.Err);
    EXPECT_FALSE(fs::exists(Scratch("d.svg")));
}

} // namespace
