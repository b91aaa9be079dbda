// The check on the way of write, batch and goals: the finding lines that
// concern each on standard error, --strict, --quiet and --ignore, and the
// files byte for byte as the library writes them without the check.

#include "CheckFixtures.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "ToolProcess.h"
#include "platform/Utf8.h"
#include "support/TempFolder.h"

#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;
using namespace CliTest;
using TestSupport::ReadFileBytes;

// The library's write of a fixture, without the tool and without the check.
class LibraryReader final : public Tessaly::CorvaneUtils::INativeStreamReader {
public:
    // The text is taken by value and moved in, so the reader owns what it reads and the decoded
    // temporary it was built from may go away.
    explicit LibraryReader(WideString text) : m_text(std::move(text)) {}
    bool EndOfStream() const override { return m_at == m_text.size(); }
    // Hands out one character and moves on. There is no bounds check, so a caller has to ask
    // EndOfStream() before each call; on an empty text that is true from the start.
    WideChar ReadNext() const override { return m_text[m_at++]; }

private:
    WideString m_text;
    // Index of the next character, from 0 up to the text's size. It is mutable because ReadNext()
    // is const in the interface yet has to advance; nothing sets it back, so a reader serves one
    // pass.
    mutable std::size_t m_at = 0;
};

// Builds by hand the project that the tool would build from the same fixture files, and returns
// the library's own verdict. The caller takes that verdict as the expected exit status and the
// file as the expected bytes, so both sides must get the same settings, node map and transient
// data.
bool LibraryWrite(const CheckCase& c, const std::string& output)
{
    namespace Config = Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
    auto project = std::make_shared<Config::NativeCorvaneProject>();
    project->XmlConfigPath = Utf8::Decode(output);
    project->ProjectConfig =
        std::make_shared<LibraryReader>(Utf8::DecodeTextFile(ReadFileBytes(Fixture(c.Fixture + ".settings"))));
    // The map is made even for a fixture without a node map file, so the library is handed an
    // empty map and not a null pointer.
    project->NodeMap = std::make_shared<Config::NativeNodeMap>();
    if (fs::exists(Fixture(c.Fixture + ".nodemap.json"))) {
        TandrelTool::NodeMapBuilder builder;
        builder.AddObject(
            TandrelTool::ParseJsonText(Utf8::DecodeTextFile(ReadFileBytes(Fixture(c.Fixture + ".nodemap.json")))),
            "map");
        // Map() is called twice for one range, so both calls have to refer to the same container.
        // The entries are copied, as the builder ends with this block.
        project->NodeMap->insert(builder.Map().begin(), builder.Map().end());
    }
    // A steady run leaves the transient data null. Any other run gets the fixed pair 0.01 and
    // 3600, whatever numbers its text carries, so a case with a different pair cannot be compared
    // through this function.
    if (c.Run != "steady") {
        project->OptionalTransientData =
            std::make_shared<Config::NativeTransientData>(Config::NativeTransientData{0.01, 3600});
    }
    return Config::WriteTandrelXmlConfigFiles({project});
}

// A command's run on a fixture: its exit status, whether its output came
// (the file written, the goals printed) and its standard error.
struct FindingCase {
    // Name without its extension; the tests append ".settings" and, for write, also look up the
    // run options by it.
    const char* Fixture;
    std::vector<std::string> Options;
    int Status;
    // For write it means that the output no longer holds its earlier bytes, for goals that
    // standard output is not empty.
    bool Output;
    // Compared as a whole, so the order of the lines and the final newline count; an empty text
    // demands silence.
    std::string Err;
};

// Expected finding lines are mostly not spelled out here but taken from a run of `check` on the
// same fixture. The tests thus hold that the other commands repeat those lines exactly, while the
// wording itself may change without touching them. The stop, refusal and summary lines are written
// out in full.
class ToolFindingsTest : public ::testing::Test {
protected:
    ToolRun Run(const std::vector<std::string>& args, const std::string& input = {})
    {
        return RunTool(args, m_scratch.Path(), input);
    }
    std::string Scratch(const std::string& name) const { return m_scratch.Path(name).string(); }

    // The line `check` gives for `rule` on a fixture checked steady.
    std::string CheckLine(const std::string& name, const std::string& rule, const std::string& settings = {})
    {
        // The same node map options go to `check` as to the write under test; without them the
        // findings could differ between the two runs.
        std::vector<std::string> args{"check", Fixture(name + ".settings")};
        const std::vector<std::string> options = RunOptions(name, "steady");
        args.insert(args.end(), options.begin(), options.end());
        for (const std::string& line : Lines(Run(args).Out)) {
            // The colons on both sides make this match the rule's own field, not a rule name
            // inside a message or a longer name. The first matching line wins.
            if (line.find(": " + rule + ": ") != std::string::npos) {
                // A line starts with the settings path as it was given. With `settings` set, that
                // prefix is cut off by its length and replaced: for "-" the result is "-" followed
                // by the rest of the line. The newline is put back because the lines come without
                // it.
                return (settings.empty() ? line : settings + line.substr(Fixture(name + ".settings").size())) + "\n";
            }
        }
        // Records the failure without leaving the calling test, which goes on with an empty
        // expected line.
        ADD_FAILURE() << name << " gives no " << rule;
        return {};
    }

    // A new fixture object is made for each test, so files from one test are not seen by another.
    TestSupport::TempFolder m_scratch;
};

TEST_F(ToolFindingsTest, TheCheckLeavesEveryFileAsTheLibraryWritesIt)
{
    for (const CheckCase& c : ReadCases()) {
        // LibraryWrite() passes 0.01 for any transient run, so this case, with 0 in its place,
        // would be held against a different configuration.
        if (c.Run == "transient:0:3600") {
            continue;
        }
        SCOPED_TRACE(c.Fixture);
        // Both names are used again for each case. A file left from the case before would make a
        // refused write look like a successful one; removing an absent file is no error.
        fs::remove(Scratch("tool.xml"));
        fs::remove(Scratch("library.xml"));
        // What the host would write, errors or not.
        std::vector<std::string> args{"write", Fixture(c.Fixture + ".settings"), Scratch("tool.xml"), "--allow-errors"};
        const std::vector<std::string> options = RunOptions(c.Fixture, c.Run);
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun run = Run(args);
        const bool written = LibraryWrite(c, Scratch("library.xml"));
        // The library's false has to come out as exit status 1, even with --allow-errors: that
        // option passes the check, not a refusal by the library.
        EXPECT_EQ(written ? 0 : 1, run.Status) << run.Err;
        EXPECT_EQ(written, fs::exists(Scratch("tool.xml")));
        // After a refusal there are no bytes to compare; the absence of the tool's file has been
        // tested just above.
        if (written) {
            EXPECT_EQ(ReadFileBytes(Scratch("library.xml")), ReadFileBytes(Scratch("tool.xml")));
        }
    }
}

TEST_F(ToolFindingsTest, WriteSaysTheFindingsOfReadingAndConfiguration)
{
    const std::string unknownTag = CheckLine("unknown-tag", "unknown-tag");
    const std::string notWellFormed = CheckLine("unknown-tag", "not-well-formed-output");
    const std::string noBCList = CheckLine("no-bc-list", "no-bc-list");
    // The refusal during the write itself has its own wording. In the table it stands alone for a
    // plain run, while under --strict the check stops first and its finding line and count appear
    // instead.
    const std::string refused = "tandrel-xml: " + Fixture("no-bc-list.settings") +
                                ": not written: the document's \"Features_BC\" node has no \"BC\" list\n";
    // Ends before the count, so that a row can add "1 error" or "2 warnings (--strict)" as its
    // case demands.
    const auto stoppedAt = [](const std::string& fixture) {
        return "tandrel-xml: " + Fixture(fixture + ".settings") + ": not written: the check found ";
    };
    const std::string stopped = stoppedAt("unknown-tag");
    const std::string duplicate = CheckLine("duplicate-bc-guid", "duplicate-bc-guid");
    const std::string truncated = CheckLine("document-truncated", "document-truncated");
    const std::string unmatched = CheckLine("unmatched-node-key", "unmatched-node-key");
    // Finding lines come first in the expected text, the stop line last. Strict counts what is
    // left after --ignore: "unknown-tag" has two warnings, so --strict stops with "2 warnings",
    // but with both rules ignored the count is 0 and the file is written. --quiet hides lines
    // without changing the count.
    const FindingCase cases[] = {
        {"unknown-tag", {}, 0, true, unknownTag + notWellFormed},
        // An error stops the write before anything is written; --quiet only
        // leaves the finding lines out; --allow-errors writes as the host.
        {"duplicate-bc-guid", {}, 1, false, duplicate + stoppedAt("duplicate-bc-guid") + "1 error\n"},
        {"document-truncated", {}, 1, false, truncated + stoppedAt("document-truncated") + "1 error\n"},
        {"unmatched-node-key", {}, 1, false, unmatched + stoppedAt("unmatched-node-key") + "1 error\n"},
        {"document-truncated", {"--quiet"}, 1, false, stoppedAt("document-truncated") + "1 error\n"},
        {"duplicate-bc-guid", {"--allow-errors"}, 0, true, duplicate},
        {"document-truncated", {"--allow-errors"}, 0, true, truncated},
        {"document-truncated", {"--allow-errors", "--quiet"}, 0, true, ""},
        {"document-truncated", {"--ignore", "document-truncated"}, 0, true, ""},
        // A configuration file written again: its coupling is gone, and said.
        {"already-configured", {}, 0, true, CheckLine("already-configured", "already-configured")},
        // Goals are not write's concern, notes are not said.
        {"goal-without-value", {}, 0, true, ""},
        {"shared-node", {}, 0, true, ""},
        // The refusal says it once.
        {"no-bc-list", {}, 1, false, refused},
        {"unknown-tag", {"--quiet"}, 0, true, ""},
        {"unknown-tag", {"--ignore", "unknown-tag"}, 0, true, notWellFormed},
        {"unknown-tag", {"--strict"}, 1, false, unknownTag + notWellFormed + stopped + "2 warnings (--strict)\n"},
        {"unknown-tag", {"--strict", "--quiet"}, 1, false, stopped + "2 warnings (--strict)\n"},
        {"unknown-tag", {"--strict", "--ignore", "unknown-tag,not-well-formed-output"}, 0, true, ""},
        {"shared-node", {"--strict"}, 0, true, ""},
        {"no-bc-list",
         {"--strict"},
         1,
         false,
         noBCList + "tandrel-xml: " + Fixture("no-bc-list.settings") +
             ": not written: the check found 1 error (--strict)\n"},
    };
    for (const auto& c : cases) {
        // front() may be called only on a list that is not empty, hence the test. Only the first
        // option is named, so rows that differ in a later one show the same trace.
        SCOPED_TRACE(std::string(c.Fixture) + (c.Options.empty() ? "" : " " + c.Options.front()));
        const std::string output = Scratch("out.xml");
        // The old content does two jobs: it shows whether the tool wrote, and that a stopped write
        // leaves an existing file untouched.
        TestSupport::WriteFileBytes(output, "old");
        std::vector<std::string> args{"write", Fixture(std::string(c.Fixture) + ".settings"), output};
        const std::vector<std::string> map = RunOptions(c.Fixture, "steady");
        args.insert(args.end(), map.begin(), map.end());
        // The row's options go last; an option with a value, such as --ignore, takes two
        // neighbouring elements.
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const ToolRun run = Run(args);
        EXPECT_EQ(c.Status, run.Status);
        EXPECT_EQ(c.Err, run.Err);
        EXPECT_EQ("", run.Out);
        EXPECT_EQ(c.Output, ReadFileBytes(output) != "old");
    }
}

// A job is checked in full first: an error in its last project leaves every
// output as it was.
TEST_F(ToolFindingsTest, AnErrorStopsTheBatchBeforeAnyProjectIsWritten)
{
    // The clean project stands first on purpose: a tool that checked and wrote project by project
    // would already have made a.xml when it met the error in the second.
    const std::string job = Scratch("job.json");
    // JSON strings: a Windows path holds backslashes.
    TestSupport::WriteFileBytes(
        job, "{\"projects\": [{\"settings\": " + nlohmann::json(Fixture("clean.settings")).dump() +
                 ", \"output\": \"a.xml\"}, {\"settings\": " +
                 nlohmann::json(Fixture("document-truncated.settings")).dump() + ", \"output\": \"b.xml\"}]}");
    const ToolRun stopped = Run({"batch", job});
    EXPECT_EQ(1, stopped.Status);
    // Three parts in order: the finding, the stop line for the whole job, and the summary with 0
    // of 2 written and the number of the project at fault.
    EXPECT_EQ(CheckLine("document-truncated", "document-truncated") + "tandrel-xml: " + job +
                  ": not written: the check found 1 error\n"
                  "tandrel-xml: " +
                  job + ": written: 0 of 2 projects; stopped at project 2: its check found an error\n",
              stopped.Err);
    EXPECT_FALSE(fs::exists(Scratch("a.xml")));
    EXPECT_FALSE(fs::exists(Scratch("b.xml")));

    // The same job now passes the check, and --quiet silences the error's finding line as well, so
    // standard error is empty.
    const ToolRun allowed = Run({"batch", job, "--allow-errors", "--quiet"});
    EXPECT_EQ(0, allowed.Status) << allowed.Err;
    EXPECT_EQ("", allowed.Err);
    EXPECT_TRUE(fs::exists(Scratch("a.xml")));
    EXPECT_TRUE(fs::exists(Scratch("b.xml")));
}

// The check reads every project before anything is written, so a later
// settings file that cannot be read leaves the earlier outputs unwritten too;
// past the check (--allow-errors) the host's road writes the ones before it.
TEST_F(ToolFindingsTest, AnUnreadableSettingsFileStopsTheBatchBeforeAnyProjectIsWritten)
{
    const std::string job = Scratch("job.json");
    TestSupport::WriteFileBytes(job,
                                "{\"projects\": [{\"settings\": " + nlohmann::json(Fixture("clean.settings")).dump() +
                                    ", \"output\": \"a.xml\"}, {\"settings\": \"missing.settings\", "
                                    "\"output\": \"b.xml\"}]}");
    // The job names the file without a folder, but the message gives it with the scratch folder,
    // where the job file lies.
    const std::string said = "tandrel-xml: " + job + ", project 2: " + Scratch("missing.settings") +
                             ": cannot open: No such file or directory\n";
    const std::string summary = "tandrel-xml: " + job + ": written: ";
    const ToolRun stopped = Run({"batch", job});
    // Input that cannot be read gives status 2, unlike the 1 of a check that found an error.
    EXPECT_EQ(2, stopped.Status);
    EXPECT_EQ(said + summary + "0 of 2 projects; stopped at project 2: cannot open: No such file or directory\n",
              stopped.Err);
    EXPECT_FALSE(fs::exists(Scratch("a.xml")));

    // --quiet holds back findings only: the message about the missing file and the summary are
    // still expected. The summary now counts 1 of 2, and a.xml exists.
    const ToolRun allowed = Run({"batch", job, "--allow-errors", "--quiet"});
    EXPECT_EQ(2, allowed.Status);
    EXPECT_EQ(said + summary + "1 of 2 projects (1); stopped at project 2: cannot open: No such file or directory\n",
              allowed.Err);
    EXPECT_TRUE(fs::exists(Scratch("a.xml")));
    EXPECT_FALSE(fs::exists(Scratch("b.xml")));
}

// Standard input cannot be read a second time, yet --strict needs the text for the check and again
// for the write. A tool that read it twice would find it at its end, so the result is compared
// with a plain write from the file.
TEST_F(ToolFindingsTest, StrictReadsStandardInputOnce)
{
    const std::string clean = ReadFileBytes(Fixture("clean.settings"));
    const ToolRun written = Run({"write", "-", Scratch("clean.xml"), "--strict"}, clean);
    EXPECT_EQ(0, written.Status) << written.Err;
    const ToolRun plain = Run({"write", Fixture("clean.settings"), Scratch("plain.xml")});
    EXPECT_EQ(0, plain.Status) << plain.Err;
    EXPECT_EQ(ReadFileBytes(Scratch("plain.xml")), ReadFileBytes(Scratch("clean.xml")));

    const ToolRun stopped =
        Run({"write", "-", Scratch("tag.xml"), "--strict"}, ReadFileBytes(Fixture("unknown-tag.settings")));
    EXPECT_EQ(1, stopped.Status);
    // The finding lines name the input "-", as on the command line, while the stop line calls it
    // "standard input".
    EXPECT_EQ(CheckLine("unknown-tag", "unknown-tag", "-") + CheckLine("unknown-tag", "not-well-formed-output", "-") +
                  "tandrel-xml: standard input: not written: the check found 2 warnings (--strict)\n",
              stopped.Err);
    EXPECT_FALSE(fs::exists(Scratch("tag.xml")));
}

TEST_F(ToolFindingsTest, BatchSaysEachProjectsFindingsAndStrictChecksThemAllFirst)
{
    // The fixtures are copied next to the job file so that the job can name them without a folder.
    TestSupport::WriteFileBytes(m_scratch.Path("1.settings"), ReadFileBytes(Fixture("clean.settings")));
    TestSupport::WriteFileBytes(m_scratch.Path("2.settings"), ReadFileBytes(Fixture("unknown-tag.settings")));
    const std::string job = Scratch("job.json");
    TestSupport::WriteFileBytes(job, R"({"projects": [{"settings": "1.settings", "output": "1.xml"},
                                                      {"settings": "2.settings", "output": "2.xml"}]})");
    // Findings carry the full path of the project's settings, not the short name in the job, so
    // CheckLine() puts this path in place of the fixture's.
    const std::string second = Scratch("2.settings");
    const std::string lines =
        CheckLine("unknown-tag", "unknown-tag", second) + CheckLine("unknown-tag", "not-well-formed-output", second);

    const ToolRun strict = Run({"batch", job, "--strict"});
    EXPECT_EQ(1, strict.Status);
    // The stop line gives the number of warnings, the summary only says that project 2 had one.
    EXPECT_EQ(lines + "tandrel-xml: " + job +
                  ": not written: the check found 2 warnings (--strict)\n"
                  "tandrel-xml: " +
                  job + ": written: 0 of 2 projects; stopped at project 2: its check found a warning (--strict)\n",
              strict.Err);
    EXPECT_FALSE(fs::exists(Scratch("1.xml")));
    EXPECT_FALSE(fs::exists(Scratch("2.xml")));

    // The strict run left neither output behind, so the files found now come from this run.
    // Without --strict the warnings are said but the status stays 0, and no summary follows a
    // complete batch.
    const ToolRun run = Run({"batch", job});
    EXPECT_EQ(0, run.Status);
    EXPECT_EQ(lines, run.Err);
    EXPECT_TRUE(fs::exists(Scratch("1.xml")));
    EXPECT_TRUE(fs::exists(Scratch("2.xml")));
}

TEST_F(ToolFindingsTest, GoalsSaysTheFindingsOfReadingAndGoals)
{
    const std::string withoutValue = CheckLine("goal-without-value", "goal-without-value");
    const std::string stopped = "tandrel-xml: " + Fixture("goal-without-value.settings") +
                                ": not printed: the check found 1 warning (--strict)\n";
    // The expected text leaves out findings about the configuration file: "unknown-tag" gives one
    // line here, where write gives two. Stopped rows print no goals at all.
    const FindingCase cases[] = {
        {"goal-without-value", {}, 0, true, withoutValue},
        {"goal-without-value", {"--raw", "--json"}, 0, true, withoutValue},
        // Reading concerns every command, the configuration file not goals.
        {"unknown-tag", {}, 0, true, CheckLine("unknown-tag", "unknown-tag")},
        {"goal-without-value", {"--quiet"}, 0, true, ""},
        {"goal-without-value", {"--ignore", "goal-without-value"}, 0, true, ""},
        {"goal-without-value", {"--strict"}, 1, false, withoutValue + stopped},
        {"goal-without-value", {"--strict", "--quiet"}, 1, false, stopped},
        {"index-gap", {"--strict"}, 0, true, ""},
        // --raw takes the texts as they are, GUIDs or not.
        {"bad-goal-guid", {"--raw"}, 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + (c.Options.empty() ? "" : " " + c.Options.front()));
        // No run options are added, as goals is run here without a node map.
        std::vector<std::string> args{"goals", Fixture(std::string(c.Fixture) + ".settings")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const ToolRun run = Run(args);
        EXPECT_EQ(c.Status, run.Status);
        EXPECT_EQ(c.Err, run.Err);
        EXPECT_EQ(c.Output, !run.Out.empty());
    }
}

} // namespace
