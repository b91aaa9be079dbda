/*
 * Runs the project check over settings documents, both fixture files and small texts built in
 * place, and compares its findings and its plan of the write with expected text or with the files
 * the write really produces. A table of cases drives the parameterised suite: one test looks for
 * the finding a row names, another writes the same project in three ways and compares statuses,
 * findings and bytes. Some tests skip the ready-made entry points and read a tree through an
 * observer, so as to choose how the text reaches the reader. Findings are mostly compared in their
 * described form, so that a failure prints them.
 */
#include "check/CheckTestSupport.h"
#include "check/ReadDiagnostics.h"
#include "platform/TextBlockBuffer.h"
#include "platform/wmembuf.h"
#include "support/CheckCases.h"
#include "support/TempFolder.h"
#include <tandrelxml/goals/GoalInitialValues.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace {

using namespace CheckTest;

using FixtureCase = TestSupport::CheckCase;

// Read in two places: by the suite's instantiation, before any test runs, and by
// EveryRuleHasAFixture. A new row in the table therefore becomes a test and counts as coverage
// without a change here.
std::vector<FixtureCase> ReadCases()
{
    return TestSupport::ReadCheckCases(Fixtures() / "cases.tsv");
}

// The fixture's name picks both the document and its node map; the run's name picks the transient
// data. The tests that also write build the same three inputs themselves, since they need them for
// the project too.
ProjectCheck CheckFixture(const std::string& fixture, const std::string& run)
{
    return Check(ReadText(Fixtures() / (fixture + ".settings")), NodeMapOf(fixture), RunOf(run));
}

// One test per row of the fixture table.
class ProjectCheckFixture : public testing::TestWithParam<FixtureCase> {};

// A row passes when one finding matches it in rule, severity, line and path together. Further
// findings do not fail it, as a faulty document may rightly give more than one.
TEST_P(ProjectCheckFixture, FindsItsRule)
{
    const FixtureCase& c = GetParam();
    const ProjectCheck check = CheckFixture(c.Fixture, c.Run);
    bool found = false;
    for (const CheckFinding& finding : check.Findings) {
        if (RuleId(finding.Rule) == c.Rule && SeverityName(finding.Severity) == c.Severity && finding.Line == c.Line &&
            Narrow(finding.Path) == c.Path) {
            found = true;
        }
    }
    EXPECT_TRUE(found) << "expected " << c.Line << ": " << c.Severity << ": " << c.Rule << " [" << c.Path
                       << "], found:\n"
                       << Describe(check.Findings);
}

// Starts from the rules that the table cannot show, adds the rule of each row and then asks for
// every rule in turn. A rule that gets neither a row nor an entry in the first set fails here.
TEST(ProjectCheck, EveryRuleHasAFixture)
{
    // What only a host's record can hold: tested on its own below; the
    // outputs of a job, which the tool compares (its job fixtures). GUID
    // matching is opt-in, which the C interface and the managed assembly do
    // not offer: tested on its own too.
    std::set<std::string> covered = {"output-path-holds-nul", "output-collision", "output-replaces-settings",
                                     "node-key-taken-as-guid"};
    const std::vector<FixtureCase> cases = ReadCases();
    // A table that reads short stops the test here, before the loop below reports every rule that
    // lost its row.
    ASSERT_GE(cases.size(), 27u);
    for (const FixtureCase& c : cases) {
        covered.insert(c.Rule);
    }
    // Counts from 0 to NodeKeyTakenAsGuid, so the enumerators must stay without gaps and that one
    // must stay last: a rule added after it would not be asked for, here or in
    // RuleIdsNameTheirRules.
    for (int rule = 0; rule <= static_cast<int>(CheckRule::NodeKeyTakenAsGuid); ++rule) {
        EXPECT_EQ(covered.count(RuleId(static_cast<CheckRule>(rule))), 1u) << RuleId(static_cast<CheckRule>(rule));
    }
}

// Goes from rule to id and back. Two rules with one id would fail, since the lookup can give only
// one of them.
TEST(ProjectCheck, RuleIdsNameTheirRules)
{
    for (int value = 0; value <= static_cast<int>(CheckRule::NodeKeyTakenAsGuid); ++value) {
        const auto rule = static_cast<CheckRule>(value);
        // The starting value is itself a rule, so for SharedNode the comparison below proves
        // nothing by itself; there the ASSERT on the lookup's result does the work.
        CheckRule found = CheckRule::SharedNode;
        ASSERT_TRUE(FindRule(RuleId(rule), found)) << RuleId(rule);
        EXPECT_EQ(found, rule);
    }
    // Left without a value on purpose: both lookups fail, and only what they return is looked at.
    CheckRule unused;
    EXPECT_FALSE(FindRule("no-such-rule", unused));
    // A null id counts as an unknown name and gives false.
    EXPECT_FALSE(FindRule(nullptr, unused));
}

// Comparing the description with an empty text, and not just asking whether the list is empty,
// makes a failure print the findings that should not be there.
TEST(ProjectCheck, CleanDocumentsGiveNoFinding)
{
    EXPECT_EQ(Describe(CheckFixture("clean", "steady").Findings), "");
    EXPECT_EQ(Describe(CheckFixture("clean", "transient").Findings), "");
    // The map names three GUIDs, and a key that matches no boundary condition would be a finding,
    // so this also shows that the example holds all three.
    const ProjectCheck pump = Check(ReadText(Examples() / "pump-housing.settings"),
                                    {{TANDREL_TEXT("{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}"), 12},
                                     {TANDREL_TEXT("{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}"), 17},
                                     {TANDREL_TEXT("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 23}},
                                    NativeTransientData{0.01, 3600.0});
    EXPECT_EQ(Describe(pump.Findings), "");
    EXPECT_EQ(Describe(Check(ReadText(Examples() / "heat-exchanger.settings")).Findings), "");
}

TEST(ProjectCheck, PlanOfTheExampleSaysWhatTheWriteDoes)
{
    // One of the three keys used in CleanDocumentsGiveNoFinding is left out here, so that the plan
    // has to show a boundary condition with a GUID but no node.
    const ProjectCheck check = Check(ReadText(Examples() / "pump-housing.settings"),
                                     {{TANDREL_TEXT("{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}"), 12},
                                      {TANDREL_TEXT("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 23}},
                                     NativeTransientData{0.01, 3600.0});
    const ProjectPlan& plan = check.Plan;
    EXPECT_EQ(plan.Status, ProjectStatus::Written);
    EXPECT_TRUE(plan.Transient);
    ASSERT_EQ(plan.BoundaryConditions.size(), 5u);
    // Puts each boundary condition into one text as path@line=node, with "-" for one that is not
    // coupled. One comparison then covers paths, lines, nodes and order: "BC[0]@65=12" is coupled
    // to node 12, "BC[1]@73=-" to none.
    std::string coupling;
    for (const PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        coupling += Narrow(bc.Path) + "@" + std::to_string(bc.Line) + "=" +
                    (bc.NodeId ? std::to_string(*bc.NodeId) : std::string("-")) + " ";
    }
    EXPECT_EQ(coupling, "Features_BC[0]/BC[0]@65=12 Features_BC[0]/BC[1]@73=- Features_BC[0]/BC[2]@81=- "
                        "Features_BC[0]/BC[3]@88=23 Features_BC[0]/BC[4]@96=- ");
    EXPECT_EQ(Narrow(plan.BoundaryConditions[0].Guid), "{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}");
    EXPECT_EQ(plan.BoundaryConditions[0].FaceCount, 2u);
    ASSERT_EQ(plan.TimeSteps.size(), 1u);
    EXPECT_EQ(Narrow(plan.TimeSteps[0].Path), "AmbientParameter[0]/ExcelParameterCollection[0]/ExcelParameter[2]");
    EXPECT_EQ(plan.TimeSteps[0].Line, 19u);
    // The step and the duration are formatted differently: 0.01 becomes "0.010000" with six
    // decimals, while 3600.0 becomes "3600".
    EXPECT_EQ(Narrow(plan.TimeSteps[0].Text), "0.010000");
    ASSERT_TRUE(plan.MaxPhysTime);
    EXPECT_EQ(Narrow(*plan.MaxPhysTime), "3600");
    // The goals as the host's goal-values call gives them.
    const std::map<WideString, double> values =
        CollectGoalInitialValues(ReadText(Examples() / "pump-housing.settings"));
    // Must be an ASSERT: the loop below walks the map and indexes the plan's goals by a counter,
    // which would run past their end if there were fewer.
    ASSERT_EQ(plan.Goals.size(), values.size());
    std::size_t i = 0;
    // A std::map is walked in the order of its keys, so matching it position by position also
    // requires the plan to list its goals in that order.
    for (const auto& [guid, value] : values) {
        EXPECT_EQ(plan.Goals[i].Guid, guid);
        EXPECT_EQ(plan.Goals[i].InitialValue, value);
        EXPECT_TRUE(plan.Goals[i].ExcelParameterType);
        ++i;
    }
}

// The averaging nodes' ids that a plan couples, and that a written file has,
// in document order, as the file writes them.
std::string PlannedNodeIds(const ProjectPlan& plan)
{
    // Conditions without a node are passed over, as the file has no such element for them. The
    // text must stay spelled as the writer spells it, or the comparison with AveragedNodeIds fails
    // for every coupled fixture.
    std::string planned;
    for (const PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        if (bc.NodeId) {
            planned += "<Node_id value=\"" + std::to_string(*bc.NodeId) + "\"/>";
        }
    }
    return planned;
}

std::string AveragedNodeIds(const std::string& file)
{
    std::string averaged;
    // Each search starts at the end of the element found before, so an element is taken once and
    // the order is that of the file.
    for (std::size_t at = 0; (at = file.find("<Node_id value=\"", at)) != std::string::npos;) {
        // The 2 takes in the "/>" itself, so each piece is a whole element such as <Node_id
        // value="12"/>, just as PlannedNodeIds builds it.
        const std::size_t end = file.find("/>", at) + 2;
        averaged += file.substr(at, end - at);
        at = end;
    }
    return averaged;
}

// What the check says the write does, the write does: the same status, the
// averaging nodes of the planned couplings in document order, the time step
// where planned; and the check that rides along a write finds the same and
// changes no byte of the file.
TEST_P(ProjectCheckFixture, AgreesWithTheWrite)
{
    TestSupport::TempFolder folder;
    const FixtureCase& c = GetParam();
    const WideString text = ReadText(Fixtures() / (c.Fixture + ".settings"));
    const NativeNodeMap nodeMap = NodeMapOf(c.Fixture);
    const auto transient = RunOf(c.Run);
    // The check by itself, without a write, is the reference: the two checks that ride along a
    // write are compared with its findings, and the written file with its plan.
    const ProjectCheck alone = Check(text, nodeMap, transient);

    // Each of the writes gets a file of its own, so that all of them are still there to compare
    // byte by byte at the end.
    const std::filesystem::path plain = folder.Path() / (c.Fixture + ".plain.xml");
    const std::filesystem::path checked = folder.Path() / (c.Fixture + ".checked.xml");
    const ConfigurationResult written =
        WriteTandrelXmlConfigFilesWithResult({ProjectOf(text, nodeMap, transient, Utf8::Decode(plain.string()))});
    std::vector<ProjectCheck> checks;
    const ConfigurationResult alongside =
        WriteAndCheckProjects({ProjectOf(text, nodeMap, transient, Utf8::Decode(checked.string()))}, checks,
                              CheckExtent::FindingsOnly); // as the tool rides along

    // The tool's write keeps only what its finding lines show, each as the
    // whole check makes it.
    const std::filesystem::path shownOnly = folder.Path() / (c.Fixture + ".shown.xml");
    std::vector<ProjectCheck> shownChecks;
    const ConfigurationResult shownAlongside =
        WriteAndCheckProjects({ProjectOf(text, nodeMap, transient, Utf8::Decode(shownOnly.string()))}, shownChecks,
                              CheckExtent::WriteFindingsOnly);
    // Works out from the whole check what the narrower extent must give: the notes and the
    // findings about goals go, the rest stays in its order.
    std::vector<CheckFinding> shownOnWrite;
    for (const CheckFinding& finding : alone.Findings) {
        if (finding.Severity != CheckSeverity::Note && TopicOf(finding.Rule) != CheckTopic::Goals) {
            shownOnWrite.push_back(finding);
        }
    }

    EXPECT_EQ(alongside.Status, written.Status);
    EXPECT_EQ(shownAlongside.Status, written.Status);
    EXPECT_EQ(alone.Plan.Status, written.Status);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(Describe(checks[0].Findings), Describe(alone.Findings));
    // With FindingsOnly the plan's boundary conditions are not filled in, so a caller that wants
    // the couplings has to run the check by itself.
    EXPECT_TRUE(checks[0].Plan.BoundaryConditions.empty());
    ASSERT_EQ(shownChecks.size(), 1u);
    EXPECT_EQ(Describe(shownChecks[0].Findings), Describe(shownOnWrite));
    EXPECT_EQ(shownChecks[0].Plan.Status, written.Status);
    // A refused project must leave no file behind, whichever way it was written. There are then no
    // bytes to compare, so the test ends here; the statuses and findings were compared above.
    if (!written.Succeeded()) {
        EXPECT_FALSE(std::filesystem::exists(plain));
        EXPECT_FALSE(std::filesystem::exists(checked));
        EXPECT_FALSE(std::filesystem::exists(shownOnly));
        return;
    }
    const std::string file = TestSupport::ReadFileBytes(plain);
    EXPECT_EQ(TestSupport::ReadFileBytes(checked), file);
    EXPECT_EQ(TestSupport::ReadFileBytes(shownOnly), file);
    // Both sides are the elements joined into one text, so a missing, additional or misplaced node
    // id shows up as a difference.
    EXPECT_EQ(AveragedNodeIds(file), PlannedNodeIds(alone.Plan));
    // The plan keeps the time step as text, the very text that the file must hold. Only its
    // presence somewhere in the file is asked for, not its place.
    for (const PlannedTimeStep& step : alone.Plan.TimeSteps) {
        EXPECT_NE(file.find("<ExcelParameterValue value=\"" + Narrow(step.Text) + "\"/>"), std::string::npos);
    }
}

// Makes each row of the table into one instance of every TEST_P of the fixture class, so a row
// runs both FindsItsRule and AgreesWithTheWrite.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectCheckFixture, testing::ValuesIn(ReadCases()), TestSupport::CheckCaseName());

// The project carries a real path in a folder that exists, so a check that did write would leave a
// file to be found.
TEST(ProjectCheck, WritesNothing)
{
    TestSupport::TempFolder folder;
    const std::filesystem::path output = folder.Path() / "never.xml";
    const auto project = ProjectOf(ReadText(Fixtures() / "clean.settings"), NodeMapOf("clean"), std::nullopt,
                                   Utf8::Decode(output.string()));
    ASSERT_EQ(CheckProjects({project}).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The refused project comes first: a check that stopped at the first refusal would give one result
// instead of two. Results stand in the order of the projects.
TEST(ProjectCheck, ChecksEveryProjectOfAListPastTheFirstRefusal)
{
    const WideString refused = ReadText(Fixtures() / "no-features-bc.settings");
    const WideString clean = ReadText(Fixtures() / "clean.settings");
    const std::vector<ProjectCheck> checks = CheckProjects({ProjectOf(refused), ProjectOf(clean, NodeMapOf("clean"))});
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].Plan.Status, ProjectStatus::NoFeaturesBC);
    EXPECT_TRUE(checks[0].HasErrors());
    EXPECT_EQ(checks[1].Plan.Status, ProjectStatus::Written);
    EXPECT_FALSE(checks[1].HasErrors());
}

// These are not findings: a project that breaks the contract, or a stream that throws, ends the
// call with an exception and gives no results.
TEST(ProjectCheck, ContractBreachesAndTheHostsExceptionsPassOut)
{
    EXPECT_THROW(CheckProjects({nullptr}), InvalidProjectError);
    auto noMap = ProjectOf(TANDREL_TEXT(""));
    // The project without a map is second in its list, so a valid project ahead of it does not
    // hide the breach.
    noMap->NodeMap.reset();
    EXPECT_THROW(CheckProjects({ProjectOf(TANDREL_TEXT("")), noMap}), InvalidProjectError);

    struct Failing final : Tessaly::CorvaneUtils::INativeStreamReader {
        bool EndOfStream() const override { throw std::runtime_error("host stream failed"); }
        WideChar ReadNext() const override { return 0; }
    };
    auto failing = ProjectOf(TANDREL_TEXT(""));
    failing->ProjectConfig = std::make_shared<Failing>();
    EXPECT_THROW(CheckProjects({failing}), std::runtime_error);

    // Asking again would wait for ever: refused as the write refuses it.
    struct Stalled final : Tessaly::CorvaneUtils::INativeStreamReader {
        bool EndOfStream() const override { return false; }
        WideChar ReadNext() const override { return u'x'; }
        // Gives no units and leaves the end flag alone, while EndOfStream keeps saying there is
        // more: the reader can neither go on nor finish.
        std::size_t ReadBlock(WideChar*, std::size_t, bool&) const override { return 0; }
    };
    auto stalled = ProjectOf(TANDREL_TEXT(""));
    stalled->ProjectConfig = std::make_shared<Stalled>();
    EXPECT_THROW(CheckProjects({stalled}), InvalidProjectError);
}

// Small documents that show what the messages must tell apart.
// The check takes what it needs of each boundary condition from the reader
// as it reads, and the tree only where those notes would not say what the
// tree holds: the coupling and the face-key findings stay the write's on
// lists that are out of order, have gaps or repeats, or a second GUID.
TEST(ProjectCheck, CouplingOfIrregularBoundaryConditionListsIsTheWrites)
{
    // Builds a boundary condition with the index as given, so that the lists below can be out of
    // order, have gaps or repeat an index.
    const auto bc = [](int index, const std::string& inside) {
        return "<BC index=\"" + std::to_string(index) + "\">\n" + inside + "</BC>\n";
    };
    const auto guid = [](const char* text) { return std::string("<GUID value=\"") + text + "\"/>\n"; };
    const std::string plainKeys = "<Faces_Keys size=\"2\"> 1 2 </Faces_Keys>\n";
    const std::string droppedKey = "<Faces_Keys size=\"2\"> 1 x </Faces_Keys>\n";
    struct Case {
        const char* Name;
        std::string Bcs;
        bool FaceKeysDropped;
    };
    // The last column tells only whether a face key is dropped: "x" and "1.5" are, while -1 and
    // the ten-digit 2147483647, the largest 32-bit int, are kept. The couplings have no column,
    // because what they should be is taken from the file that the write makes.
    const Case cases[] = {
        {"in order", bc(0, guid("a") + plainKeys) + bc(1, guid("b")) + bc(2, guid("c") + droppedKey), true},
        {"out of order", bc(1, guid("a")) + bc(0, guid("b") + droppedKey) + bc(2, guid("c")), true},
        {"with a gap", bc(0, guid("a")) + bc(2, guid("b")), false},
        {"a repeated index", bc(0, guid("a")) + bc(1, guid("b")) + bc(0, guid("c")), false},
        {"two GUIDs in one", bc(0, guid("a") + guid("b")) + bc(1, guid("c")), false},
        {"the face keys' second array", bc(0, guid("a") + plainKeys + droppedKey), true},
        {"the excluded face keys", bc(0, guid("a") + "<Excluded_Faces_Keys size=\"1\"> -1 </Excluded_Faces_Keys>\n"),
         false},
        {"an excluded face key dropped",
         bc(0, guid("a") + plainKeys + "<Excluded_Faces_Keys size=\"1\"> 1.5 </Excluded_Faces_Keys>\n"), true},
        {"no GUID", bc(0, plainKeys) + bc(1, guid("a")), false},
        {"a GUID with a NUL", bc(0, std::string("<GUID value=\"a") + '\0' + "z\"/>\n") + bc(1, guid("b")), false},
        {"a ten-digit face key", bc(0, guid("a") + "<Faces_Keys size=\"1\"> 2147483647 </Faces_Keys>\n"), false},
    };
    // The map stays the same for every case, so some cases lack a GUID it names. The findings this
    // gives are not looked at.
    const NativeNodeMap nodeMap = {{TANDREL_TEXT("a"), 1}, {TANDREL_TEXT("b"), 2}, {TANDREL_TEXT("c"), 3}};
    TestSupport::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const WideString text = Document("<Features_BC index=\"0\">\n" + c.Bcs + "</Features_BC>\n");
        const ProjectCheck check = Check(text, nodeMap);
        // Every case uses this one path; its file is read before the next case writes.
        const std::filesystem::path output = folder.Path() / "out.xml";
        ASSERT_TRUE(WriteTandrelXmlConfigFilesWithResult(
                        {ProjectOf(text, nodeMap, std::nullopt, Utf8::Decode(output.string()))})
                        .Succeeded());
        const std::string file = TestSupport::ReadFileBytes(output);
        EXPECT_EQ(AveragedNodeIds(file), PlannedNodeIds(check.Plan));
        // The finding is compared with the flag both ways, so a case fails when a dropped key is
        // missed and also when a kept one is reported.
        EXPECT_EQ(FindFinding(check, CheckRule::FaceKeysDropped) != nullptr, c.FaceKeysDropped)
            << Describe(check.Findings);
    }
}

// A node's repeats and gaps, whether its elements come in the writer's
// order or not: "RULE@LINE" of each such finding, the node's tag on line 3.
TEST(ProjectCheck, RepeatsAndGapsAreFoundInAnyOrder)
{
    // The line numbers expected below rest on these builders: a value or an array takes one line,
    // a child takes two, its start tag and its end tag.
    const auto value = [](const char* name) { return std::string("<") + name + " value=\"1\"/>\n"; };
    const auto array = [](const char* name) { return std::string("<") + name + " size=\"1\"> 1 </" + name + ">\n"; };
    const auto child = [](const char* name, int index) {
        return std::string("<") + name + " index=\"" + std::to_string(index) + "\">\n</" + name + ">\n";
    };
    const struct {
        const char* Name;
        std::string Inside;
        const char* Found;
    } cases[] = {
        {"in order", value("A") + value("B") + array("A") + array("C") + child("A", 0) + child("A", 1) + child("B", 0),
         ""},
        {"a value again after another", value("B") + value("A") + value("B"), "repeated-value@6 "},
        {"a value again at once", value("A") + value("A"), "repeated-value@5 "},
        {"an array again after a lower one", array("B") + array("A") + array("B"), "repeated-array@6 "},
        {"names out of order, none again", value("B") + value("A") + array("C") + array("A"), ""},
        {"an index again at once", child("L", 0) + child("L", 0), "repeated-index@6 "},
        {"an index again after a later one", child("L", 0) + child("L", 1) + child("L", 0), "repeated-index@8 "},
        {"indexes out of order, none missing", child("L", 1) + child("L", 0) + child("M", 0), ""},
        {"one list broken by another", child("L", 0) + child("M", 0) + child("L", 1), ""},
        {"an index missing", child("L", 0) + child("L", 2), "index-gap@6 "},
        {"a list not from 0", child("M", 0) + child("L", 1) + child("L", 2), "index-gap@6 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ProjectCheck check = Check(Document("<N index=\"0\">\n" + c.Inside + "</N>\n"));
        std::string found;
        for (const CheckFinding& finding : check.Findings) {
            // Keeps only the four rules under test, so other findings on these bare documents do
            // not disturb the expected text.
            if (finding.Rule == CheckRule::RepeatedValue || finding.Rule == CheckRule::RepeatedArray ||
                finding.Rule == CheckRule::RepeatedIndex || finding.Rule == CheckRule::IndexGap) {
                found += std::string(RuleId(finding.Rule)) + "@" + std::to_string(finding.Line) + " ";
            }
        }
        EXPECT_EQ(found, c.Found) << Describe(check.Findings);
    }
}

// An array's words are looked at one by one only when its text is not plain
// numbers; short words and long ones, the fault anywhere in them.
TEST(ProjectCheck, ArrayWordsThatTheXmlCannotHoldAreNamed)
{
    // An empty second column means that nothing may be said; otherwise the messages must begin
    // with it. In "1 </L> 3" the end tag stands where a word is due, so the array is told to have
    // 1 word of its 3.
    const struct {
        const char* Words;
        const char* Says;
    } cases[] = {
        {"1 2 3", ""},
        {"1 a&b 3", "word 2 of \"L\", \"a&b\", holds an \"&\""},
        {"1 2 12345678<", "word 3 of \"L\", \"12345678<\", holds \"<\""},
        {"1 2 <2345678901", "word 3 of \"L\", \"<2345678901\", holds \"<\""},
        {"1 1234567&amp;8 abcdefghijk]]> 4", "word 3 of \"L\", \"abcdefghijk]]>\", holds \"]]>\""},
        {"\"quoted\" 1234567\" 3", ""},
        {"1 </L> 3", "\"L\" declares 3 words but has 1: its end tag is read as a word"},
        {"12345678 </L>x 3", "word 2 of \"L\", \"</L>x\", holds \"<\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words);
        // The declared size is 3 whatever the row holds, and one row has four words. That is why
        // the filter below takes a size mismatch only when its message speaks of the end tag.
        const ProjectCheck check =
            Check(Document(std::string("<N index=\"0\">\n<L size=\"3\"> ") + c.Words + " </L>\n</N>\n"));
        std::string said;
        for (const CheckFinding& finding : check.Findings) {
            if (finding.Rule == CheckRule::NotWellFormedOutput ||
                (finding.Rule == CheckRule::ArraySizeMismatch &&
                 Narrow(finding.Message).find("end tag is read") != std::string::npos)) {
                said += Narrow(finding.Message);
            }
        }
        // Compares only as much of the message as the row gives. For an empty row that is no text
        // at all and would match anything, so the next line has to check that nothing was said.
        EXPECT_EQ(said.substr(0, std::strlen(c.Says)), c.Says) << Describe(check.Findings);
        EXPECT_EQ(said.empty(), *c.Says == '\0') << Describe(check.Findings);
    }
}

// Values that the written file cannot hold as they are, the unit anywhere in
// a short or a long value.
TEST(ProjectCheck, ValuesThatTheXmlCannotHoldAreNamed)
{
    // What is allowed differs from array text: "]]>" may stand in an attribute's value, though an
    // array's word may not hold it, and a tab is a character XML 1.0 permits, unlike the control
    // character of the bell row. A "&" passes when it starts a reference such as "&amp;".
    const struct {
        const char* Value;
        const char* Says;
    } cases[] = {
        {"plain text of some length", ""},
        {"a&b", "holds an \"&\" that starts no"},
        {"0123456789&x", "holds an \"&\" that starts no"},
        {"01234567&amp;89", ""},
        {"0123456789abcdef<", "holds \"<\""},
        {"tab\tin a long value", ""},
        {"bell\x07 in a long value", "holds a control character"},
        {"0123456789abcde]]>", ""},
        {"0123456789<", "holds \"<\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        const ProjectCheck check = Check(Document(std::string("<V value=\"") + c.Value + "\"/>\n"));
        const CheckFinding* finding = FindFinding(check, CheckRule::NotWellFormedOutput);
        EXPECT_EQ(finding == nullptr, *c.Says == '\0') << Describe(check.Findings);
        if (finding != nullptr) {
            EXPECT_NE(Narrow(finding->Message).find(c.Says), std::string::npos) << Narrow(finding->Message);
        }
    }
}

// An array that spans blocks of the text: its words in the blocks left on
// the way are looked at one by one, those of the last block by its run; the
// findings are those of the text read in one piece.
TEST(ProjectCheck, AnArrayAcrossBlocksIsJudgedAsInOnePiece)
{
    // Reads the same text cut into blocks of the given size and returns the findings as text. A
    // block size equal to the text's own length gives the reading in one piece, so both readings
    // take the same path through the code.
    const auto findingsOf = [](const WideString& text, std::size_t blockSize) {
        Tessaly::CorvaneUtils::TextBlockBuffer blocks;
        for (std::size_t at = 0; at < text.size(); at += blockSize) {
            // The last block holds what is left, which may be less than the block size.
            const std::size_t size = std::min(blockSize, text.size() - at);
            // The units are copied into storage from ::operator new and handed over with Append;
            // nothing here frees them afterwards.
            auto* units = static_cast<WideChar*>(::operator new(size * sizeof(WideChar)));
            std::memcpy(units, text.data() + at, size * sizeof(WideChar));
            blocks.Append(units, size);
        }
        // The stream only points at the buffer, so the buffer is declared first and destroyed
        // last. The collected findings likewise come before the diagnostics that refer to them.
        WideIStream stream(&blocks);
        CKivoProjectSettings tree;
        Tessaly::CorvaneUtils::Check::Detail::Findings collected;
        Tessaly::CorvaneUtils::Check::Detail::ReadDiagnostics diagnostics(collected);
        Tessaly::CorvaneUtils::ReadObserved(tree, stream, {}, diagnostics);
        return Describe(collected.Take());
    };
    // Moves two faults through the twelve words from opposite ends: word `faulty` becomes "1<2",
    // and "&x" is added to word 12 - faulty. At 0 only the "<" is there, as no word 12 exists; at
    // 12 only the "&x", on word 0; at 6 both meet in one word, "1<2&x".
    for (std::size_t faulty = 0; faulty <= 12; ++faulty) {
        std::string words;
        for (std::size_t i = 0; i < 12; ++i) {
            words += " " + std::string(i == faulty ? "1<2" : "12345") + (i == 12 - faulty ? "&x" : "");
        }
        // The second array declares 2 words and has 1, so the text also holds a fault after the
        // long array, where a reader that lost its place would go wrong.
        const WideString text = Document("<L size=\"12\">" + words + " </L>\n<F size=\"2\"> 1 </F>\n");
        SCOPED_TRACE(Narrow(text));
        const std::string whole = findingsOf(text, text.size());
        // Makes sure there is something to compare: two readings that both found nothing would
        // agree as well.
        EXPECT_NE(whole.find("not-well-formed-output"), std::string::npos) << whole;
        // Five units are fewer than a word "12345" with its space, so the smallest blocks cut
        // through words; the larger ones hold several words and end at varying places in them.
        for (const std::size_t blockSize : {5, 13, 40}) {
            EXPECT_EQ(findingsOf(text, blockSize), whole) << blockSize;
        }
    }
}

// Element names that the written file can hold, and some it cannot.
TEST(ProjectCheck, NamesThatAreNoXmlNamesAreNamed)
{
    // Several rows differ only in where a character stands: digits, "-", "." and the bytes C2 B7
    // pass after the first character and fail as the first. The longer names put the same kinds of
    // character further in, past eight plain ones.
    const struct {
        const char* Name;
        bool XmlName;
    } cases[] = {
        {"a", true},
        {"_x", true},
        {":x", true},
        {"x-1.2", true},
        {"Z9", true},
        {"\xC3\xA9", true},
        {"x\xC3\xA9\xC2\xB7", true},
        {"\xD0\xB6", true},
        {"1x", false},
        {"-x", false},
        {".x", false},
        {"\xC2\xB7x", false},
        {"\xC3\x97", false},
        {"a\xC3\x97", false},
        {"a\xC3\xB7", false},
        {"a@b", false},
        {"Excluded_Faces_Keys", true},
        {"HeatTransfer@Coefficient", false},
        {"12345678abc", false},
        {"abcdefgh\xC3\xA9", true},
        {"abcdefgh\xC3\x97", false},
        {"ab.cd-ef:gh_ij", true},
        {"abcdefghi@", false},
        {"a\xC2\xBF", false},
        {"a[1]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ProjectCheck check = Check(Document(std::string("<") + c.Name + " value=\"1\"/>\n"));
        const CheckFinding* finding = FindFinding(check, CheckRule::NotWellFormedOutput);
        EXPECT_EQ(finding == nullptr, c.XmlName) << Describe(check.Findings);
        if (finding != nullptr) {
            EXPECT_NE(Narrow(finding->Message).find("is no XML name"), std::string::npos) << Narrow(finding->Message);
        }
    }
}

// A repeated GUID text, a shared node and a key that couples nothing among
// many boundary conditions that are otherwise all different.
TEST(ProjectCheck, RepeatsAreFoundAmongManyBoundaryConditions)
{
    // Adding 1000000 keeps the number at seven digits, so all these GUIDs have one length and
    // differ only in their digits.
    const auto guidOf = [](int i) { return "{" + std::to_string(1000000 + i) + "-0000-4000-8000-000000000000}"; };
    std::string bcs;
    NativeNodeMap nodeMap;
    for (int i = 0; i < 300; ++i) {
        // Condition 250 repeats the GUID of condition 7. As 7 is odd and so has no key in the map,
        // the repeat is not coupled and brings no shared node with it.
        const std::string guid = guidOf(i == 250 ? 7 : i);
        bcs += "<BC index=\"" + std::to_string(i) + "\">\n<GUID value=\"" + guid + "\"/>\n</BC>\n";
        if (i % 2 == 0 && i != 250) {
            // Condition 280 gets node 1020, which condition 20 already has as 1000 + 20. The other
            // nodes are all different, and the largest, 1298, fits an unsigned short.
            nodeMap[Utf8::Decode(guid)] = static_cast<unsigned short>(i == 280 ? 1020 : 1000 + i);
        }
    }
    const ProjectCheck check = Check(Document("<Features_BC index=\"0\">\n" + bcs + "</Features_BC>\n"), nodeMap);
    std::string found;
    for (const CheckFinding& finding : check.Findings) {
        found += std::string(RuleId(finding.Rule)) + " " + Narrow(finding.Path) + "\n";
    }
    // Holds every finding of the check, not a selection, so nothing else may be reported among the
    // 300 conditions. Each fault is told at the later of its two conditions.
    EXPECT_EQ(found, "duplicate-bc-guid Features_BC[0]/BC[250]\n"
                     "shared-node Features_BC[0]/BC[280]\n");
    // Node 5 lies outside the numbers given above, so the added key is unmatched without also
    // sharing a node.
    nodeMap[TANDREL_TEXT("{nothing}")] = 5;
    const ProjectCheck withUnmatched =
        Check(Document("<Features_BC index=\"0\">\n" + bcs + "</Features_BC>\n"), nodeMap);
    const CheckFinding* unmatched = FindFinding(withUnmatched, CheckRule::UnmatchedNodeKey);
    ASSERT_NE(unmatched, nullptr);
    EXPECT_NE(Narrow(unmatched->Message).find("\"{nothing}\""), std::string::npos) << Narrow(unmatched->Message);
}

TEST(ProjectCheck, FindingsSayWhatWentWrong)
{
    // The GUID "g1" stands twice in the first Features_BC element and "g2" only in the second. The
    // cases keep this document and change the node map alone, which is what turns the repeat from
    // a warning into an error.
    const std::string bcs =
        "<Features_BC index=\"0\">\n"
        "<BC index=\"0\">\n<GUID value=\"g1\"/>\n</BC>\n"
        "<BC index=\"1\">\n<GUID value=\"g1\"/>\n</BC>\n"
        "</Features_BC>\n"
        "<Features_BC index=\"1\">\n<BC index=\"0\">\n<GUID value=\"g2\"/>\n</BC>\n</Features_BC>\n";
    struct Case {
        const char* Name;
        NativeNodeMap NodeMap;
        CheckRule Rule;
        CheckSeverity Severity;
        const char* Says;
    };
    const Case cases[] = {
        {"a duplicate GUID that is not coupled is a warning",
         {},
         CheckRule::DuplicateBCGuid,
         CheckSeverity::Warning,
         "a node map that names it couples only \"BC[0]\""},
        {"one that is coupled is an error",
         {{TANDREL_TEXT("g1"), 3}},
         CheckRule::DuplicateBCGuid,
         CheckSeverity::Error,
         "the node map couples only \"BC[0]\""},
        {"a key of a later Features_BC element",
         {{TANDREL_TEXT("g2"), 3}},
         CheckRule::UnmatchedNodeKey,
         CheckSeverity::Error,
         "only \"Features_BC[1]/BC[0]\" has it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ProjectCheck check = Check(Document(bcs), c.NodeMap);
        const CheckFinding* finding = FindFinding(check, c.Rule);
        // An ASSERT, since the lines after it read through the pointer; the description shows what
        // was found instead.
        ASSERT_NE(finding, nullptr) << Describe(check.Findings);
        EXPECT_EQ(finding->Severity, c.Severity);
        EXPECT_NE(Narrow(finding->Message).find(c.Says), std::string::npos) << Narrow(finding->Message);
    }
}

// The input ends inside elements with a negative index, whose own trees
// are gone by then: their findings still name what they held.
TEST(ProjectCheck, ADroppedElementCutShortStillNamesWhatItHeld)
{
    const struct {
        const char* Text;
        CheckRule Rule;
        const char* Says;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<settings>\n<N index=\"-1\">\n<abc value=\"1\"/>\n<abc value=\"2\"/>\n",
         CheckRule::RepeatedValue, "\"abc\""},
        {"<?xml version=\"1.0\"?>\n<settings>\n<N index=\"-1\">\n<L index=\"0\">\n</L>\n<L index=\"2\">\n",
         CheckRule::IndexGap, "\"L\" has no element at index 1"},
        {"\n\n<index=\"-1\"><\"\n<index=\"2\">", CheckRule::IndexGap, "has no element at index 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The buffer below reads straight from this text's storage, so the text has to live until
        // the findings have been taken.
        const WideString text = Utf8::Decode(c.Text);
        // Read from memory in one piece, the dropped elements' names are
        // their own trees' copies, gone before the input ends.
        Tessaly::CorvaneUtils::wmembuf memory(text.data(), text.data() + text.size());
        WideIStream stream(&memory);
        CKivoProjectSettings tree;
        Tessaly::CorvaneUtils::Check::Detail::Findings collected;
        Tessaly::CorvaneUtils::Check::Detail::ReadDiagnostics diagnostics(collected);
        Tessaly::CorvaneUtils::ReadObserved(tree, stream, {}, diagnostics);
        ProjectCheck fromMemory;
        fromMemory.Findings = collected.Take();
        // The same expectations hold for the ordinary check and for the reading from memory, and
        // both must also say that the document was cut short.
        for (const ProjectCheck& check : {Check(text), fromMemory}) {
            EXPECT_NE(FindFinding(check, CheckRule::DocumentTruncated), nullptr) << Describe(check.Findings);
            const CheckFinding* finding = FindFinding(check, c.Rule);
            ASSERT_NE(finding, nullptr) << Describe(check.Findings);
            EXPECT_NE(Narrow(finding->Message).find(c.Says), std::string::npos) << Narrow(finding->Message);
        }
    }
}

TEST(ProjectCheck, TimeStepNearMissesAreNamed)
{
    const ProjectCheck check = Check(Document("<Features_BC index=\"0\">\n<BC index=\"0\">\n</BC>\n</Features_BC>\n"
                                              "<ConvergenceOptions index=\"0\">\n</ConvergenceOptions>\n"
                                              "<P index=\"0\">\n<ExcelParameterType value=\"01077\"/>\n</P>\n"
                                              "<P index=\"1\">\n<ExcelParameterType value=\"1077.0\"/>\n</P>\n"
                                              "<P index=\"2\">\n<ExcelParameterType value=\"1078\"/>\n</P>\n"),
                                     {}, NativeTransientData{0.5, 10.0});
    const CheckFinding* finding = FindFinding(check, CheckRule::NoTimeStepParameter);
    ASSERT_NE(finding, nullptr) << Describe(check.Findings);
    EXPECT_EQ(Narrow(finding->Message), "no node has an \"ExcelParameterType\" of exactly \"1077\": the project keeps "
                                        "its own time step; \"P[0]\" has \"01077\" (line 10), \"P[1]\" has \"1077.0\" "
                                        "(line 13), which do not count");
    EXPECT_EQ(finding->Line, 10u);
}

TEST(ProjectCheck, AnOutputPathThatTheWriteRefusesIsAnError)
{
    const WideString text = ReadText(Fixtures() / "clean.settings");
    // The length is passed because a string made from the pointer alone would end at the NUL and
    // be just "out", a path with nothing wrong in it.
    const WideString path(TANDREL_TEXT("out\0put.xml"), 10);
    const std::vector<ProjectCheck> checks = CheckProjects({ProjectOf(text, NodeMapOf("clean"), std::nullopt, path)});
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].Plan.Status, ProjectStatus::PathHoldsNul);
    // The write is asked with the same project, so that the status the check foretells is the one
    // the write gives.
    EXPECT_EQ(WriteTandrelXmlConfigFilesWithResult({ProjectOf(text, NodeMapOf("clean"), std::nullopt, path)}).Status,
              ProjectStatus::PathHoldsNul);
    ASSERT_NE(FindFinding(checks[0], CheckRule::OutputPathHoldsNul), nullptr) << Describe(checks[0].Findings);
    // A refusal of the document comes first, as in the write.
    const std::vector<ProjectCheck> refused =
        CheckProjects({ProjectOf(ReadText(Fixtures() / "no-features-bc.settings"), {}, std::nullopt, path)});
    // With both faults present only the document's is reported; the path is not mentioned at all.
    EXPECT_EQ(refused[0].Plan.Status, ProjectStatus::NoFeaturesBC);
    EXPECT_EQ(FindFinding(refused[0], CheckRule::OutputPathHoldsNul), nullptr);
}

TEST(ProjectCheck, NonFiniteTransientDataIsAnError)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Finite numbers can be refused too: the rows are a step of zero, a negative duration, a step
    // that is not a number and an infinite duration.
    for (const NativeTransientData data : {NativeTransientData{0.0, 1.0}, NativeTransientData{0.1, -1.0},
                                           NativeTransientData{std::nan(""), 1.0}, NativeTransientData{0.1, inf}}) {
        // The same document and map without transient data give no finding, so the one expected
        // below can only come from the data.
        const ProjectCheck check = CheckFixture("clean", "steady");
        const ProjectCheck transient = Check(ReadText(Fixtures() / "clean.settings"), NodeMapOf("clean"), data);
        EXPECT_TRUE(check.Findings.empty());
        ASSERT_NE(FindFinding(transient, CheckRule::BadTransientData), nullptr)
            << data.TimeStep << " " << data.Duration;
    }
}

} // namespace
