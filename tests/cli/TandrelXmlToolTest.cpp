// The tool through its real process: exit status, the one-line messages and
// the bytes it writes.

#include "ToolProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using CliTest::RunTool;
using CliTest::ToolRun;
using TestSupport::ReadFileBytes;
using TestSupport::ReadTextFileBytes;

const std::string Header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<settings product=\"regression test\" version =\"1\">\n";

// The boundary condition that stays; its name holds an unpaired surrogate
// (three bytes), which comes back as the same three bytes.
const std::string KeptBc = "<BC index=\"0\">\n"
                           "<GUID value=\"g0\"/>\n"
                           "<Name value=\"W\xC3\xA4rme \xED\xA0\x80\"/>\n"
                           "</BC>\n";

// Two boundary conditions, g1 with face keys, and convergence options.
const std::string Project = Header +
                            "<ConvergenceOptions index=\"0\">\n"
                            "<MaxPhysTime value=\"0\"/>\n"
                            "<UseMaxPhysTime value=\"0\"/>\n"
                            "</ConvergenceOptions>\n"
                            "<Features_BC index=\"0\">\n" +
                            KeptBc +
                            "<BC index=\"1\">\n"
                            "<GUID value=\"g1\"/>\n"
                            "<Faces_Keys size=\"2\"> 5 007 </Faces_Keys>\n"
                            "</BC>\n"
                            "</Features_BC>\n"
                            "</settings>\n";

// Project with g1 -> 12, transient (duration 3600).
const std::string TransientOutput = Header +
                                    "<ConvergenceOptions index=\"0\">\n"
                                    "<MaxPhysTime value=\"3600\"/>\n"
                                    "<UseMaxPhysTime value=\"1\"/>\n"
                                    "</ConvergenceOptions>\n"
                                    "<Features_BC index=\"0\">\n" +
                                    KeptBc +
                                    "</Features_BC>\n"
                                    "<TS_Averaging_Nodes index=\"0\">\n"
                                    "<TS_Averaging_Node index=\"0\">\n"
                                    "<Node_id value=\"12\"/>\n"
                                    "<BodiesIDs size=\"0\"> </BodiesIDs>\n"
                                    "<Excluded_Faces_Keys size=\"0\"> </Excluded_Faces_Keys>\n"
                                    "<Faces_Keys size=\"2\"> 5 7 </Faces_Keys>\n"
                                    "</TS_Averaging_Node>\n"
                                    "</TS_Averaging_Nodes>\n"
                                    "</settings>\n";

// This is well-formed XML without a `Features_BC` node. `write` can read it but must refuse it,
// which makes it a failure of the project (status 1) rather than of the input (status 2).
const std::string NoFeatures = Header + "<ConvergenceOptions index=\"0\">\n</ConvergenceOptions>\n</settings>\n";

const std::string Goals = Header + "<AmbientParameter index=\"0\">\n"
                                   "<ExcelParameterCollection index=\"0\">\n"
                                   "<ExcelParameter index=\"0\">\n"
                                   "<ExcelParameterType value=\"1\"/>\n"
                                   "<ExcelParameterValue value=\"0.1\"/>\n"
                                   "</ExcelParameter>\n"
                                   "</ExcelParameterCollection>\n"
                                   "</AmbientParameter>\n"
                                   "<ConvergenceOptions index=\"0\">\n"
                                   "<GoalsInfo index=\"0\">\n"
                                   "<GoalInfo index=\"0\">\n"
                                   "<GUID value=\"{ABCDEF01-2345-6789-ABCD-EF0123456789}\"/>\n"
                                   "<Parameter value=\"1\"/>\n"
                                   "</GoalInfo>\n"
                                   "<GoalInfo index=\"1\">\n"
                                   "<GUID value=\"GUIDTEXT\"/>\n"
                                   "<Parameter value=\"2\"/>\n"
                                   "</GoalInfo>\n"
                                   "</GoalsInfo>\n"
                                   "</ConvergenceOptions>\n"
                                   "</settings>\n";

// What the check on the way says of Project in a transient run: it has no
// Excel parameter that takes the time step.
std::string NoTimeStepLine(const std::string& settings)
{
    // The line starts with the settings path as the tool prints it, not with the `tandrel-xml: `
    // prefix of the tool's own failures. It ends in a newline so that tests can compare it with
    // the whole of standard error or put further expected lines behind it.
    return settings + ": error: no-time-step-parameter: no node has an \"ExcelParameterType\" of exactly \"1077\": "
                      "the project keeps its own time step\n";
}

std::string GoalsWith(const std::string& secondGuid)
{
    // Works on a copy, so `Goals` keeps its placeholder for the next call. The 8 below is the
    // length of `GUIDTEXT`; if the placeholder were renamed, `find` would return `npos` and
    // `replace` would throw.
    std::string text = Goals;
    text.replace(text.find("GUIDTEXT"), 8, secondGuid);
    return text;
}

// The UTF-16 form of an ASCII-and-surrogate-free UTF-8 text, with its BOM.
std::string Utf16(const std::string& ascii, bool bigEndian)
{
    // The byte-order mark comes first: FE FF for big-endian, FF FE for little-endian. A caller
    // that wants the text without its mark cuts off these two bytes.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        // Each input byte becomes one 16-bit unit, so `A` turns into 00 41 or 41 00. The braces
        // pick the initializer-list constructor, which keeps the NUL; a string built from a C
        // string would end at it. A byte above 7F would become a character of its own, so only
        // ASCII input keeps its meaning.
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// `TempFolder`. `File` prepares inputs there, `Path` names outputs or inputs that are meant not to
// exist, and `Run` starts the tool with that folder.
class TandrelXmlToolTest : public ::testing::Test {
protected:
    // Returns the same string that `Path` gives for the name. The tests pass it to the tool and
    // also build the expected messages from it, since the tool repeats paths as it was given them.
    // Calling it again for the same name puts the given bytes back, which the tests use to restore
    // settings that a run has replaced.
    std::string File(const std::string& name, const std::string& bytes)
    {
        TestSupport::WriteFileBytes(m_folder.Path(name), bytes);
        return Path(name);
    }
    std::string Path(const std::string& name) const { return m_folder.Path(name).string(); }

    // Suits runs that need no special limits. Tests that close a descriptor or set the working
    // folder call `RunTool` directly with a `ToolLimits`.
    ToolRun Run(const std::vector<std::string>& args, const std::string& input = {})
    {
        return RunTool(args, m_folder.Path(), input);
    }

    // Files stay here between the runs of one test, so a loop over cases has to remove or rewrite
    // what an earlier case left before it checks whether a file exists.
    TestSupport::TempFolder m_folder;
};

// The run takes boundary condition g1 out of `Features_BC` and makes it averaging node 12, with
// face key 007 written as 7. It also sets `MaxPhysTime` to 3600 and `UseMaxPhysTime` to 1.
// Boundary condition g0 is not in the map and must come back byte for byte, surrogate included.
TEST_F(TandrelXmlToolTest, WriteGivesTheConfigurationFileByteForByte)
{
    const std::string settings = File("p.settings", Project);
    const std::string output = Path("p.xml");
    // `--allow-errors` is needed because `Project` has no parameter that takes the time step,
    // which the check reports as an error. With the option the line still appears on standard
    // error, but the file is written and the status is 0.
    const ToolRun run = Run(
        {"write", settings, output, "--node", "g1=12", "--time-step", "0.01", "--duration", "3600", "--allow-errors"});
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(NoTimeStepLine(settings), run.Err);
    EXPECT_EQ("", run.Out);
    EXPECT_EQ(TransientOutput, ReadTextFileBytes(output));

    // What the tool wrote, it reads back: no averaging node is lost or added.
    const ToolRun again =
        Run({"write", output, Path("again.xml"), "--time-step", "0.01", "--duration", "3600", "--allow-errors"});
    EXPECT_EQ(0, again.Status) << again.Err;
    // The coupling written before is dropped, and the check says so.
    EXPECT_NE(std::string::npos,
              again.Err.find(output + ":13: warning: already-configured: the document already holds "
                                      "\"TS_Averaging_Nodes\" with 1 averaging node (network node \"12\")"))
        << again.Err;
    // Everything before the averaging nodes is unchanged, and the list itself is empty. No node
    // map was given this time, so node 12 from the earlier run must not be carried over.
    EXPECT_EQ(TransientOutput.substr(0, TransientOutput.find("<TS_Averaging_Nodes")) +
                  "<TS_Averaging_Nodes index=\"0\">\n</TS_Averaging_Nodes>\n</settings>\n",
              ReadTextFileBytes(Path("again.xml")));
}

TEST_F(TandrelXmlToolTest, DashIsStandardOutputAndTheNodeMapFromStandardInput)
{
    const std::string settings = File("p.settings", Project);
    const ToolRun run =
        Run({"write", settings, "-", "--node-map", "-", "--time-step", "0.01", "--duration", "3600", "--allow-errors"},
            R"({"g1": 12})");
    // The document and the messages are compared separately and in full. A message that strayed to
    // standard output would end up inside the configuration file and fail the comparison.
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(TransientOutput, run.Out);
    EXPECT_EQ(NoTimeStepLine(settings), run.Err);

    // A refused project sends nothing.
    const ToolRun refused = Run({"write", File("bare.settings", NoFeatures), "-"});
    // The refusal depends on the content, so it comes after the settings were read. The empty
    // output shows that no first part of the document was sent before the tool gave up.
    EXPECT_EQ(1, refused.Status);
    EXPECT_EQ("", refused.Out);
}

TEST_F(TandrelXmlToolTest, EveryInputEncodingGivesTheSameFile)
{
    // Surrogate-free text for the UTF-16 forms.
    std::string ascii = Project;
    // The 10 bytes are W, two for the umlaut, three letters, a blank and three for the surrogate.
    // They have to go because `Utf16` widens single bytes and would turn each of them into a
    // separate character. The expected text gets the same replacement to stay comparable.
    ascii.replace(ascii.find("W\xC3\xA4rme \xED\xA0\x80"), 10, "Warme");
    std::string expected = TransientOutput;
    expected.replace(expected.find("W\xC3\xA4rme \xED\xA0\x80"), 10, "Warme");
    // The map file starts with a UTF-8 byte-order mark as well, so each run also shows that the
    // mark is accepted in front of the JSON.
    const std::string map = File("map.json", "\xEF\xBB\xBF{\"g1\": 12}");
    const struct {
        const char* Name;
        std::string Bytes;
    } inputs[] = {{"utf8", ascii},
                  {"utf8 with bom", "\xEF\xBB\xBF" + ascii},
                  {"utf16 le", Utf16(ascii, false)},
                  {"utf16 be", Utf16(ascii, true)}};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.Name);
        const std::string output = Path("out.xml");
        // Without this, a run that wrote nothing could pass on the file left by the encoding
        // before it.
        fs::remove(output);
        // The settings come from standard input, so the map has to be a file: only one input can
        // be standard input. The time step is 1 here instead of 0.01, yet the expected file stays
        // the same, because no parameter in the project takes the step.
        const ToolRun run =
            Run({"write", "-", output, "--node-map", map, "--time-step", "1", "--duration", "3600", "--allow-errors"},
                input.Bytes);
        EXPECT_EQ(0, run.Status) << run.Err;
        EXPECT_EQ(expected, ReadTextFileBytes(output));
    }
}

// Status 1 stands for a run whose command line and input were readable but whose result could not
// be produced: the project is refused, or the output cannot be opened. Unreadable input and wrong
// usage give status 2, covered by the next test.
TEST_F(TandrelXmlToolTest, ARefusedProjectIsStatus1AndWritesNothing)
{
    const std::string settings = File("bare.settings", NoFeatures);
    const ToolRun run = Run({"write", settings, Path("bare.xml")});
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ("tandrel-xml: " + settings + ": not written: the document has no \"Features_BC\" node\n", run.Err);
    EXPECT_FALSE(fs::exists(Path("bare.xml")));

    // The project is acceptable here and only the folder is absent. The tool is expected to report
    // the system's error for the path and not to create the folder.
    const std::string output = Path("no-such-folder/p.xml");
    const ToolRun unopened = Run({"write", File("p.settings", Project), output});
    EXPECT_EQ(1, unopened.Status);
    EXPECT_EQ("tandrel-xml: " + output + ": not written: the output file cannot be opened: No such file or directory\n",
              unopened.Err);
}

// Each case pairs a command line with the one message it must produce. The loop at the end adds
// the prefix and the newline and compares all of standard error, so any extra line, such as a
// finding of the check, fails the case.
TEST_F(TandrelXmlToolTest, InputAndUsageErrorsAreStatus2AndOpenNoOutput)
{
    const std::string good = File("p.settings", Project);
    const std::string badBytes = File("bad.settings", Header + "<Name value=\"\xC3\x28\"/>\n</settings>\n");
    // The entry for g1 is valid and the one for g0 is not. A single bad entry is enough to refuse
    // the whole map.
    const std::string map = File("map.json", R"({"g1": 12, "g0": 1.5})");
    const std::string dupMap = File("dup.json", R"({"g1": 12})");
    const std::string missing = Path("missing.settings");
    // `substr(2)` drops the byte-order mark. What is left has a NUL as every second byte, the
    // pattern that the expected message describes.
    const std::string utf16WithoutBom = File("utf16.settings", Utf16(Project, false).substr(2));
    // A Latin-1 file whose bad byte lies blocks after the start.
    std::string lines;
    for (int i = 0; i < 8000; ++i) {
        lines += "<Note value=\"ok\"/>\n";
    }
    const std::string latin1 = File("latin1.settings", Header + lines + "<Name value=\"W\xE4rme\"/>\n</settings>\n");
    const std::string latin1Hint = ": the text looks like Latin-1 or Windows-1252, not UTF-8: save it as UTF-8";
    // All cases that give a usable output share this path, so one case that opened it would also
    // make the cases after it fail.
    const std::string output = Path("out.xml");
    // Limits are tried at their edge where there is one: node id 65536 is one past the top of the
    // range, and a time step of 0 fails because the value must be above 0. For misspelt options
    // the suggestion appears only for a near match: `--nodemap` leads to `--node-map`, while
    // `--bogus` gets none.
    const struct {
        std::vector<std::string> Args;
        // Holds the text without the leading `tandrel-xml: ` and without the newline.
        std::string Message;
    } cases[] = {
        {{"write", missing, output}, missing + ": cannot open: No such file or directory"},
        {{"write", utf16WithoutBom, output},
         utf16WithoutBom + ": the input looks like UTF-16 without a byte-order mark (every other byte is NUL): save "
                           "it as UTF-8, or as UTF-16 with its byte-order mark"},
        {{"write", badBytes, output},
         badBytes + ": invalid UTF-8 at byte offset " + std::to_string(Header.size() + 13) + " (line 3, column 14)" +
             latin1Hint},
        {{"write", latin1, output},
         latin1 + ": invalid UTF-8 at byte offset " + std::to_string(Header.size() + lines.size() + 14) +
             " (line 8003, column 15)" + latin1Hint},
        {{"write", good, output, "--node-map", Path("none.json")},
         Path("none.json") + ": cannot open: No such file or directory"},
        {{"write", good, output, "--node-map", map}, map + ": the node id of \"g0\" is not an integer from 0 to 65535"},
        {{"write", good, output, "--node-map", dupMap, "--node", "g1=3"},
         "--node: the node map key \"g1\" is given in " + dupMap + " and in --node"},
        {{"write", "-", output, "--node-map", "-"}, "--node-map: only one input can be standard input (-)"},
        {{"write", good, output, "--node", "g1=65536"},
         "--node g1=65536: the node id of \"g1\" is not an integer from 0 to 65535"},
        {{"write", good, output, "--time-step", "1"}, "--time-step needs --duration (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "0", "--duration", "1"},
         "--time-step: must be a finite number above 0, not \"0\" (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "nan", "--duration", "1"},
         "--time-step: must be a finite number above 0, not \"nan\" (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "1", "--duration", "inf"},
         "--duration: must be a finite number above 0, not \"inf\" (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "1", "--duration", "-3600"},
         "--duration: must be a finite number above 0, not \"-3600\" (see tandrel-xml help write)"},
        // An empty path names no file: a usage error before anything is opened.
        {{"write", "", output}, "SETTINGS: the path is empty (see tandrel-xml help write)"},
        {{"write", good, ""}, "OUTPUT: the path is empty (see tandrel-xml help write)"},
        {{"write", good, output, "--node-map", ""}, "--node-map: the path is empty (see tandrel-xml help write)"},
        {{"batch", ""}, "JOB: the path is empty (see tandrel-xml help batch)"},
        {{"check", "--job", ""}, "--job: the path is empty (see tandrel-xml help check)"},
        {{"check", good, "--dot", ""}, "--dot: the path is empty (see tandrel-xml help check)"},
        // Decimal forms only, as the job's numbers.
        {{"write", good, output, "--time-step", "0x10", "--duration", "1"},
         "--time-step: must be a finite number above 0, not \"0x10\" (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "1", "--duration", " 1"},
         "--duration: must be a finite number above 0, not \" 1\" (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "1e", "--duration", "1"},
         "--time-step: must be a finite number above 0, not \"1e\" (see tandrel-xml help write)"},
        {{"write", good}, "OUTPUT is missing (see tandrel-xml help write)"},
        {{"write", good, output, "--bogus"}, "unknown option --bogus (see tandrel-xml help write)"},
        {{"frobnicate"},
         "unknown command 'frobnicate' (commands: write, goals, batch, check, bcs, rules, rule, completion, help; see "
         "tandrel-xml "
         "help)"},
        {{"help", "frobnicate"},
         "unknown command 'frobnicate' (commands: write, goals, batch, check, bcs, rules, rule, completion, help; see "
         "tandrel-xml "
         "help)"},
        {{}, "a command is needed (see tandrel-xml help)"},
        // The parser's own words never reach the user.
        {{"write", good, output, "--nodemap", map},
         "unknown option --nodemap; did you mean --node-map? (see tandrel-xml help write)"},
        {{"write", good, output, "--time-step", "1", "--time-step", "2", "--duration", "1"},
         "--time-step is given more than once (see tandrel-xml help write)"},
        {{"write", good, output, "extra"}, "unexpected argument \"extra\" (see tandrel-xml help write)"},
        // A misspelt option is named even where it leaves something else missing.
        {{"write", good, output, "--time-step", "1", "--duraton", "5"},
         "unknown option --duraton; did you mean --duration? (see tandrel-xml help write)"},
        {{"goals", "--jsn"}, "unknown option --jsn; did you mean --json? (see tandrel-xml help goals)"},
        {{"goals", good, "--strict", "--allow-errors"},
         "--strict cannot be given with --allow-errors (see tandrel-xml help goals)"},
        {{"--bogus"}, "unknown option --bogus (see tandrel-xml help)"},
        // A switch is on or absent: a value given to one is a mistake, not a setting.
        {{"write", good, output, "--strict=banana"}, "--strict takes no value (see tandrel-xml help write)"},
        {{"write", good, output, "--quiet=yes"}, "--quiet takes no value (see tandrel-xml help write)"},
        {{"goals", good, "--json=no"}, "--json takes no value (see tandrel-xml help goals)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const ToolRun run = Run(c.Args);
        EXPECT_EQ(2, run.Status);
        EXPECT_EQ("tandrel-xml: " + c.Message + "\n", run.Err);
        // Several cases have good settings and fail only on a later option or on the node map. The
        // absent file shows that all of this is checked before the output is opened, since opening
        // would already create it.
        EXPECT_FALSE(fs::exists(output));
    }
}

// A closed standard stream is an error where the tool needs it, and no file
// of the tool's own ever takes its descriptor.
TEST_F(TandrelXmlToolTest, AClosedStandardStreamIsAnErrorNotASuccess)
{
    const std::string settings = File("p.settings", Project);
    const std::string output = Path("p.xml");
    // The first three cases close a stream the run depends on and expect status 2. The last closes
    // standard output while the result goes to a file, so the run must succeed in silence. On
    // POSIX systems `open` returns the lowest free descriptor, which is how a file of the tool
    // could otherwise end up as descriptor 1.
    const struct {
        std::vector<std::string> Args;
        // The descriptor number that is closed for the tool: 0 is standard input, 1 is standard
        // output.
        int Closed;
        int Status;
        // The whole of standard error, prefix and newline included, unlike the messages in the
        // table of usage errors. The empty string means that nothing may be printed.
        std::string Err;
    } cases[] = {
        {{"write", settings, "-", "--allow-errors", "--quiet"},
         1,
         2,
         "tandrel-xml: standard output: is closed: there is nowhere to write the configuration file\n"},
        {{"goals", File("goals.settings", GoalsWith("00000000000000000000000000000001")), "--quiet"},
         1,
         2,
         "tandrel-xml: standard output: cannot write\n"},
        {{"write", "-", output, "--allow-errors", "--quiet"},
         0,
         2,
         "tandrel-xml: standard input: cannot read: Bad file descriptor\n"},
        {{"write", settings, output, "--allow-errors", "--quiet"}, 1, 0, ""},
    };
    for (const auto& c : cases) {
        // The trace reads the third argument, so every case needs at least three. That argument is
        // also what tells the `write` cases apart.
        SCOPED_TRACE(c.Args.front() + " " + c.Args[2] + " closed " + std::to_string(c.Closed));
        fs::remove(output);
        CliTest::ToolLimits limits;
        limits.ClosedDescriptor = c.Closed;
        const ToolRun run = CliTest::RunTool(c.Args, Path(""), "", limits);
        EXPECT_EQ(c.Status, run.Status);
        EXPECT_EQ(c.Err, run.Err);
        // Ties the file to the status: it must exist after the successful run and must be absent
        // after each failed one.
        EXPECT_EQ(c.Status == 0, fs::exists(output));
    }
}

TEST_F(TandrelXmlToolTest, EveryDecimalFormIsATimeStep)
{
    const std::string settings = File("p.settings", Project);
    // The forms cover a missing digit on either side of the point, exponents with either sign and
    // a leading plus. They are the counterpart of `0x10`, ` 1` and `1e`, which the usage test
    // expects to be refused. Each form is also given as the duration, so both options must accept
    // the same spellings.
    for (const char* form : {".5", "5.", "1e-2", "2.5E+1", "+3"}) {
        SCOPED_TRACE(form);
        const ToolRun run = Run(
            {"write", settings, Path("p.xml"), "--time-step", form, "--duration", form, "--allow-errors", "--quiet"});
        EXPECT_EQ(0, run.Status) << run.Err;
    }
}

TEST_F(TandrelXmlToolTest, GoalsInTheirFourForms)
{
    // The second GUID is 32 digits without dashes, while the first has braces, dashes and
    // capitals. Both spellings must lead to the same printed form: lower case, with dashes and
    // without braces.
    const std::string settings = File("goals.settings", GoalsWith("00000000000000000000000000000001"));
    const ToolRun lines = Run({"goals", settings});
    EXPECT_EQ(0, lines.Status) << lines.Err;
    // Lines come in the order of the printed key, not of the document: the zero GUID is the second
    // goal in the file and the first one printed. A tab separates key and value.
    EXPECT_EQ("00000000-0000-0000-0000-000000000001\t0\nabcdef01-2345-6789-abcd-ef0123456789\t0.1\n", lines.Out);

    // `--raw` prints the GUID texts as they stand in the document. The order still holds, since
    // the digit 0 sorts before an opening brace.
    const ToolRun raw = Run({"goals", settings, "--raw"});
    EXPECT_EQ("00000000000000000000000000000001\t0\n{ABCDEF01-2345-6789-ABCD-EF0123456789}\t0.1\n", raw.Out);

    const ToolRun json = Run({"goals", settings, "--json"});
    EXPECT_EQ("{\n  \"00000000-0000-0000-0000-000000000001\": 0,\n"
              "  \"abcdef01-2345-6789-abcd-ef0123456789\": 0.1\n}\n",
              json.Out);

    // From standard input, with an unpaired surrogate in a raw key.
    const ToolRun rawJson = Run({"goals", "-", "--raw", "--json"}, GoalsWith("x\xED\xB0\x80"));
    EXPECT_EQ(0, rawJson.Status) << rawJson.Err;
    EXPECT_EQ("{\n  \"x\\udc00\": 0,\n  \"{ABCDEF01-2345-6789-ABCD-EF0123456789}\": 0.1\n}\n", rawJson.Out);
}

TEST_F(TandrelXmlToolTest, AGoalGuidErrorIsStatus1)
{
    const std::string settings = File("goals.settings", GoalsWith("not-a-guid"));
    // The check's error stops the run before anything is printed.
    const ToolRun run = Run({"goals", settings});
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ("", run.Out);
    EXPECT_EQ(0u, run.Err.find(settings + ":17: error: bad-goal-guid: ")) << run.Err;
    // The newline at the start of the searched text makes sure that the summary stands on a line
    // of its own after the finding.
    EXPECT_NE(std::string::npos,
              run.Err.find("\ntandrel-xml: " + settings + ": not printed: the check found 1 error\n"))
        << run.Err;
    // Past the check, the host's call fails: one line, with the line of the text.
    const ToolRun allowed = Run({"goals", settings, "--allow-errors"});
    EXPECT_EQ(1, allowed.Status);
    EXPECT_EQ("", allowed.Out);
    // The line now starts with the `tandrel-xml: ` prefix, because it reports a failure of the
    // tool and not a finding of the check.
    EXPECT_EQ(0u, allowed.Err.find("tandrel-xml: " + settings + ":17: ")) << allowed.Err;
    // Exactly one newline means that the check's finding about the same GUID is not printed next
    // to the failure.
    EXPECT_EQ(1, std::count(allowed.Err.begin(), allowed.Err.end(), '\n'));
    // The raw texts need no parsing.
    EXPECT_EQ(0, Run({"goals", settings, "--raw"}).Status);
}

// Adds a standard three-project job to the inherited folder and helpers. Some batch tests write a
// job of their own instead.
class BatchTest : public TandrelXmlToolTest {
protected:
    // A job of three projects whose second has `second` as settings bytes
    // (or no file at all).
    ToolRun RunJob(const std::string* second)
    {
        // All projects can share the same settings text. Only the first gets a node map and
        // transient values in the job, so only `1.xml` can equal `TransientOutput`.
        File("1.settings", Project);
        File("3.settings", Project);
        // A null pointer writes nothing but does not delete a `2.settings` from an earlier call. A
        // caller that wants the file to be absent has to remove it first.
        if (second) {
            File("2.settings", *second);
        }
        // The paths inside the job are relative. They are joined to the folder of the job file, so
        // the test does not have to start the tool there.
        const std::string job = File("job.json", R"({"projects": [
            {"settings": "1.settings", "output": "1.xml", "nodeMap": {"g1": 12},
             "transient": {"timeStep": 0.01, "duration": 3600}},
            {"settings": "2.settings", "output": "2.xml"},
            {"settings": "3.settings", "output": "3.xml"}]})");
        // Project 1 has no time-step parameter: an error the host's road writes past.
        return Run({"batch", job, "--allow-errors"});
    }
};

TEST_F(BatchTest, RunsEveryProjectInOrder)
{
    const ToolRun run = RunJob(&Project);
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(TransientOutput, ReadTextFileBytes(Path("1.xml")));
    EXPECT_TRUE(fs::exists(Path("2.xml")));
    EXPECT_TRUE(fs::exists(Path("3.xml")));
}

TEST_F(BatchTest, StopsAtTheFirstFailure)
{
    const std::string bad = Header + "\xFF</settings>\n";
    const struct {
        const char* Name;
        // Passed on to `RunJob`, where null means that project 2 has no settings file.
        const std::string* Second;
        // The batch ends with the status of the project that failed: 1 for a refusal, 2 for input
        // that cannot be read.
        int Status;
        std::string Message; // after "JOB, project 2: FOLDER/2.settings: "
    } cases[] = {
        {"refused", &NoFeatures, 1, "not written: the document has no \"Features_BC\" node"},
        {"missing", nullptr, 2, "cannot open: No such file or directory"},
        {"undecodable", &bad, 2,
         "invalid UTF-8 at byte offset " + std::to_string(Header.size()) +
             " (line 3, column 1): the text looks like Latin-1 or Windows-1252, not UTF-8: save it as UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The outputs go so that the checks below see only this run. `2.settings` goes too,
        // because the case with the null pointer relies on it not being there.
        for (const char* name : {"1.xml", "2.xml", "3.xml", "2.settings"}) {
            fs::remove(Path(name));
        }
        const ToolRun run = RunJob(c.Second);
        EXPECT_EQ(c.Status, run.Status);
        // Then what the batch did, in one line.
        const std::string why = c.Message.rfind("not written: ", 0) == 0 ? c.Message.substr(13) : c.Message;
        // Three lines are expected in order: the check's finding for project 1, the failure of
        // project 2 and a summary of the batch. The summary repeats the cause without the 13
        // characters of `not written: `, so a refusal ends in `stopped at project 2: the document
        // has no "Features_BC" node`.
        EXPECT_EQ(NoTimeStepLine(Path("1.settings")) + "tandrel-xml: " + Path("job.json") + ", project 2: " +
                      Path("2.settings") + ": " + c.Message + "\n" + "tandrel-xml: " + Path("job.json") +
                      ": written: 1 of 3 projects (1); stopped at project 2: " + why + "\n",
                  run.Err);
        // The projects before the failure are written, none after it.
        EXPECT_EQ(TransientOutput, ReadTextFileBytes(Path("1.xml")));
        EXPECT_FALSE(fs::exists(Path("2.xml")));
        EXPECT_FALSE(fs::exists(Path("3.xml")));
    }
}

TEST_F(BatchTest, AnOutputThatCannotBeMadeEndsTheBatchAtItsProject)
{
    File("1.settings", Project);
    File("2.settings", Project);
    const std::string job = File("job.json", R"({"projects": [
        {"settings": "1.settings", "output": "1.xml"},
        {"settings": "2.settings", "output": "missing/2.xml"}]})");
    // `--allow-errors` is not needed here: neither project asks for a time step, so the check has
    // no error to stop the run.
    const ToolRun run = Run({"batch", job});
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ("tandrel-xml: " + job + ", project 2: " + Path("missing/2.xml") +
                  ": not written: the output file cannot be opened: No such file or directory\n"
                  "tandrel-xml: " +
                  job +
                  ": written: 1 of 2 projects (1); stopped at project 2: the output file cannot be opened: No such "
                  "file or directory\n",
              run.Err);
    // The failure of project 2 does not undo project 1, which matches the `1 of 2` in the summary.
    EXPECT_TRUE(fs::exists(Path("1.xml")));
}

// The clashes covered are two projects with one output, an output that is another project's
// settings or the job file, and a key given twice. Each must end the run with status 2 before any
// file is touched, as an overwritten input could not be recovered. A project that replaces its own
// settings is the allowed exception.
TEST_F(BatchTest, AJobThatWouldOverwriteItselfWritesNothing)
{
    File("1.settings", Project);
    File("2.settings", Project);
    // The folder has to exist for `sub/../1.xml` to be a path that the system can follow.
    fs::create_directory(Path("sub"));
    // MinGW's library makes no symbolic links: that case then stays out.
    std::error_code noLink;
    // The link is made before `1.xml` exists, and the loop removes that file again before each
    // case. The tool therefore has to see through a link whose target is not there yet. The
    // overload with an error code does not throw where links cannot be made.
    fs::create_symlink("1.xml", Path("link.xml"), noLink);
    // Run from the job's own folder, the paths are the job's as written; from
    // elsewhere, joined to the job's folder. Either way, existing or not, one
    // file is one file.
    const struct {
        // Holds only the entries of the array; the loop wraps them into the complete job text.
        const char* Projects;
        bool FromJobFolder;
        std::string Message; // after "JOB, "; empty: the job runs
    } cases[] = {
        {R"({"settings": "1.settings", "output": "1.xml"}, {"settings": "2.settings", "output": "sub/../1.xml"})",
         false, "project 2: the output " + Path("sub/../1.xml") + " is also the output of project 1"},
        {R"({"settings": "1.settings", "output": "1.xml"}, {"settings": "2.settings", "output": "link.xml"})", false,
         "project 2: the output " + Path("link.xml") + " is also the output of project 1"},
        {R"({"settings": "1.settings", "output": "same.xml"}, {"settings": "2.settings", "output": "./same.xml"})",
         true, "project 2: the output ./same.xml is also the output of project 1"},
        {R"({"settings": "1.settings", "output": "same.xml"}, {"settings": "2.settings", "output": "sub/../same.xml"})",
         true, "project 2: the output sub/../same.xml is also the output of project 1"},
        {R"({"settings": "1.settings", "output": "same.xml"}, {"settings": "2.settings", "output": "sub/../same.xml"})",
         false, "project 2: the output " + Path("sub/../same.xml") + " is also the output of project 1"},
        {R"({"settings": "1.settings", "output": "2.settings"}, {"settings": "2.settings", "output": "2.xml"})", false,
         "project 1: the output " + Path("2.settings") +
             " is the settings file of project 2, which it would replace before that project is read"},
        {R"({"settings": "1.settings", "output": "2.xml"}, {"settings": "2.xml", "output": "3.xml"})", false,
         "project 1: the output " + Path("2.xml") +
             " is the settings file of project 2, which it would replace before that project is read"},
        {R"({"settings": "1.settings", "output": "1.xml"}, {"settings": "2.settings", "output": "./1.settings"})", true,
         "project 2: the output ./1.settings is the settings file of project 1, which it would replace with this "
         "project's configuration file"},
        {R"({"settings": "1.settings", "output": "job.json"})", true,
         "project 1: the output job.json is the job file itself"},
        {R"({"settings": "1.settings", "output": "sub/../job.json"})", false,
         "project 1: the output " + Path("sub/../job.json") + " is the job file itself"},
        {R"({"settings": "1.settings", "output": "1.xml", "output": "2.xml"}, {"settings": "2.settings", "output": "2.xml"})",
         false, "project 1: the key \"output\" is given twice"},
        {R"({"settings": "1.settings", "output": "1.xml"},
            {"settings": "2.settings", "output": "2.xml", "nodeMap": {"g1": 1, "g1": 2}})",
         false, "project 2: the key \"g1\" is given twice"},
        // A project's own settings may be replaced (with a warning).
        {R"({"settings": "2.settings", "output": "2.settings"})", false, ""},
        {R"({"settings": "1.settings", "output": "1.xml"}, {"settings": "2.settings", "output": "2.xml"})", true, ""},
    };
    for (const auto& c : cases) {
        if (noLink && std::string(c.Projects).find("link.xml") != std::string::npos) {
            continue;
        }
        SCOPED_TRACE(c.Projects);
        // Both settings files are rewritten for each case, since the case in which project 2
        // writes over its own settings leaves a configuration file behind.
        File("2.settings", Project);
        File("1.settings", Project);
        for (const char* name : {"1.xml", "2.xml", "same.xml"}) {
            fs::remove(Path(name));
        }
        const std::string jobText = std::string(R"({"projects": [)") + c.Projects + "]}";
        const std::string job = File("job.json", jobText);
        CliTest::ToolLimits where;
        if (c.FromJobFolder) {
            where.WorkingFolder = m_folder.Path();
        }
        // The tool names the job as it was given, so the relative name or the full path also
        // becomes the start of the expected message.
        const std::string jobArgument = c.FromJobFolder ? "job.json" : job;
        const ToolRun run = RunTool({"batch", jobArgument}, m_folder.Path(), {}, where);
        // For jobs that may run, only the status is checked: the case that replaces its own
        // settings also prints a warning.
        if (c.Message.empty()) {
            EXPECT_EQ(0, run.Status) << run.Err;
            continue;
        }
        EXPECT_EQ(2, run.Status);
        EXPECT_EQ("tandrel-xml: " + jobArgument + ", " + c.Message + "\n", run.Err);
        for (const char* name : {"1.xml", "2.xml", "same.xml"}) {
            EXPECT_FALSE(fs::exists(Path(name))) << name;
        }
        // The settings files and the job are compared with the bytes written above. A file that
        // was truncated or replaced before the clash was found would show up here.
        EXPECT_EQ(Project, ReadFileBytes(Path("1.settings")));
        EXPECT_EQ(Project, ReadFileBytes(Path("2.settings")));
        EXPECT_EQ(jobText, ReadFileBytes(job));
    }
}

TEST_F(BatchTest, AnOutputThatIsItsOwnSettingsIsWrittenWithAWarning)
{
    const std::string settings = File("p.settings", Project);
    const std::string warning = settings + ": warning: output-replaces-settings: the output " + settings +
                                " is this project's own settings file: the settings document will be replaced by "
                                "its configuration file\n";
    // The warning alone must not stop the run, so no `--allow-errors` is given.
    const ToolRun write = Run({"write", settings, settings});
    EXPECT_EQ(0, write.Status) << write.Err;
    EXPECT_EQ(warning, write.Err);
    // Shows that the file really was replaced: the written document has a `TS_Averaging_Nodes`
    // list, which `Project` does not.
    EXPECT_NE(Project, ReadFileBytes(settings));

    // The run above replaced these settings, so they are restored before the batch is tried.
    File("p.settings", Project);
    const std::string job = File("job.json", R"({"projects": [{"settings": "p.settings", "output": "p.settings"}]})");
    const ToolRun batch = Run({"batch", job});
    EXPECT_EQ(0, batch.Status) << batch.Err;
    // The same text fits both commands although the job holds only `p.settings`: joined to the
    // job's folder, that becomes the path `write` was given.
    EXPECT_EQ(warning, batch.Err);
}

TEST_F(BatchTest, AJobOnStandardInputTakesPathsFromTheCurrentFolder)
{
    File("1.settings", Project);
    CliTest::ToolLimits where;
    where.WorkingFolder = m_folder.Path();
    // Project has no Excel parameter for the time step: written as the host would.
    const ToolRun run = RunTool({"batch", "-", "--allow-errors"}, m_folder.Path(), R"({"projects": [
        {"settings": "1.settings", "output": "1.xml", "nodeMap": {"g1": 12},
         "transient": {"timeStep": 0.01, "duration": 3600}}]})",
                                where);
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(TransientOutput, ReadTextFileBytes(Path("1.xml")));

    // This job leaves out `output`. With no job path to name, the message has `standard input` in
    // its place.
    const ToolRun bad =
        RunTool({"batch", "-"}, m_folder.Path(), R"({"projects": [{"settings": "1.settings"}]})", where);
    EXPECT_EQ(2, bad.Status);
    EXPECT_EQ("tandrel-xml: standard input, project 1: \"output\" must be a non-empty path\n", bad.Err);
}

TEST_F(BatchTest, EveryProjectIsConvertedBeforeTheFirstIsWritten)
{
    File("1.settings", Project);
    // Project 2 has a node id below the range, and its settings file was not created. The expected
    // message is about the node id, so the entries of the whole job are checked before any
    // settings of project 2 are opened. A settings file that cannot be opened is found later,
    // after earlier projects are written, as `StopsAtTheFirstFailure` shows.
    const std::string job = File("job.json", R"({"projects": [
        {"settings": "1.settings", "output": "1.xml"},
        {"settings": "2.settings", "output": "2.xml", "nodeMap": {"g": -1}}]})");
    const ToolRun run = Run({"batch", job});
    EXPECT_EQ(2, run.Status);
    EXPECT_EQ("tandrel-xml: " + job + ", project 2: the node id of \"g\" is not an integer from 0 to 65535\n", run.Err);
    EXPECT_FALSE(fs::exists(Path("1.xml")));
}

TEST_F(TandrelXmlToolTest, HelpShowsAnExamplePerCommandAndVersionTheRelease)
{
    const ToolRun help = Run({"--help"});
    EXPECT_EQ(0, help.Status);
    for (const char* example : {"tandrel-xml write ", "tandrel-xml goals ", "tandrel-xml batch "}) {
        EXPECT_NE(std::string::npos, help.Out.find(example)) << example;
    }
    for (const char* command : {"write", "goals", "batch"}) {
        const ToolRun commandHelp = Run({command, "--help"});
        EXPECT_EQ(0, commandHelp.Status);
        EXPECT_NE(std::string::npos, commandHelp.Out.find(std::string("Example:\n  tandrel-xml ") + command));
    }
    // --version answers wherever it stands, also where arguments are missing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"write", "--version"}, {"check", "x.settings", "--version"}}) {
        // The file `x.settings` does not exist in the test's folder. Status 0 and an empty
        // standard error show that the version is answered without trying to read it.
        const ToolRun version = Run(args);
        EXPECT_EQ(0, version.Status) << version.Err;
        EXPECT_EQ(0u, version.Out.find("tandrel-xml "));
        EXPECT_EQ("", version.Err);
    }
}

// The commands as the tool's own help lists them.
std::vector<std::string> ListedCommands(const std::string& help)
{
    std::vector<std::string> commands;
    auto at = help.find("Subcommands:\n");
    // `EXPECT` is used because the fatal `ASSERT` macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_NE(std::string::npos, at);
    // `at` is kept at the start of a line. The loop begins on the line after the heading, goes on
    // while a line is indented by two blanks and stops at the first one that is not.
    for (at = help.find('\n', at) + 1; help.compare(at, 2, "  ") == 0; at = help.find('\n', at) + 1) {
        // The name runs from behind the indent to the next blank. With the line at 100 and that
        // blank at 107, the length is 107 - 102 = 5, as for `write`.
        commands.push_back(help.substr(at + 2, help.find(' ', at + 2) - at - 2));
    }
    return commands;
}

TEST_F(TandrelXmlToolTest, HelpCommandAndManPageFollowEveryCommand)
{
    const ToolRun help = Run({"help"});
    EXPECT_EQ(0, help.Status);
    EXPECT_EQ(Run({"--help"}).Out, help.Out);
    const std::vector<std::string> commands = ListedCommands(help.Out);
    // The list is written out in full, so a command that is added, dropped or moved in the help
    // must be changed here as well. The extra parentheses keep the macro from splitting the braces
    // at their commas.
    EXPECT_EQ(
        (std::vector<std::string>{"write", "goals", "batch", "check", "bcs", "rules", "rule", "completion", "help"}),
        commands);

    // The man page is made from the same help at build time.
    if (std::string(TANDREL_MAN_PAGE).empty()) {
        GTEST_SKIP() << "a cross build makes no man page: it would have to run the tool";
    }
    const std::string manPage = ReadFileBytes(TANDREL_MAN_PAGE);
    // Stops the test here, since an empty page would make every search below fail with the same
    // cause.
    ASSERT_FALSE(manPage.empty());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const ToolRun commandHelp = Run({"help", command});
        EXPECT_EQ(0, commandHelp.Status);
        EXPECT_EQ(Run({command, "--help"}).Out, commandHelp.Out);
        // `.SS` starts a subsection in man page source. The newline in the searched text keeps
        // `rule` from being found in the heading for `rules`.
        EXPECT_NE(std::string::npos, manPage.find(".SS " + command + "\n")) << manPage;
        const auto usage = commandHelp.Out.substr(commandHelp.Out.find("Usage: "));
        // Only the first line of the usage text is searched for, as it stands in the help.
        EXPECT_NE(std::string::npos, manPage.find(usage.substr(0, usage.find('\n')))) << usage;
    }
}

TEST_F(TandrelXmlToolTest, TheExamplesRun)
{
    const std::string examples = TANDREL_EXAMPLES_DIR;
    // No `--allow-errors` is given, so the example has to pass the check without an error, unlike
    // `Project`. It therefore needs a parameter that takes the time step, which the search for
    // 0.010000 below confirms.
    const ToolRun write = Run({"write", examples + "/pump-housing.settings", Path("pump.xml"), "--node-map",
                               examples + "/pump-housing.nodemap.json", "--time-step", "0.01", "--duration", "3600"});
    EXPECT_EQ(0, write.Status) << write.Err;
    const std::string written = ReadTextFileBytes(Path("pump.xml"));
    EXPECT_EQ(3, [&] {
        int count = 0;
        // The blank before `index` keeps the enclosing `TS_Averaging_Nodes` element out of the
        // count. Each search resumes one character after the last match, so no element is counted
        // twice.
        for (auto at = written.find("<TS_Averaging_Node index="); at != std::string::npos;
             at = written.find("<TS_Averaging_Node index=", at + 1)) {
            ++count;
        }
        return count;
    }());
    // The step given as 0.01 is written with six decimals, so the search is for that spelling.
    EXPECT_NE(std::string::npos, written.find("<ExcelParameterValue value=\"0.010000\"/>"));
    const ToolRun goals = Run({"goals", examples + "/pump-housing.settings"});
    EXPECT_EQ(0, goals.Status) << goals.Err;
    // Each goal is printed on one line, so the number of newlines is the number of goals: the
    // example must have four.
    EXPECT_EQ(4, std::count(goals.Out.begin(), goals.Out.end(), '\n'));
}

} // namespace
