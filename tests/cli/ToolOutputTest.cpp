// How the tool's configuration file reaches its output: a new file renamed
// over the old one once complete, links followed, files that are not
// regular written in place; after a failure the old file is as it was and
// nothing of the new one is left.

#include "ToolProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using CliTest::RunTool;
using CliTest::ToolLimits;
using CliTest::ToolRun;
using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

// Long enough that a file size limit can stop its output halfway while the
// tool's message still fits.
const std::string Settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<settings product=\"regression test\" version =\"1\">\n"
                             "<Features_BC index=\"0\">\n"
                             "<BC index=\"0\">\n"
                             "<GUID value=\"g0\"/>\n"
                             "<Name value=\"" +
                             std::string(4000, 'n') +
                             "\"/>\n"
                             "</BC>\n"
                             "</Features_BC>\n"
                             "</settings>\n";

// The expected bytes come from the tool itself, so these tests judge where and how the output
// arrives, not what is in it. Outputs go to a folder of their own, apart from the settings and the
// reference file, so that a leftover temporary file shows up as an extra name.
class ToolOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(Out());
        WriteFileBytes(SettingsPath(), Settings);
        const ToolRun reference = Write(m_folder.Path("reference.xml").string());
        // A fatal failure in SetUp() keeps the test body from running, so no test compares against
        // an empty reference.
        ASSERT_EQ(0, reference.Status) << reference.Err;
        m_expected = ReadFileBytes(m_folder.Path("reference.xml"));
    }

    std::string SettingsPath() const { return m_folder.Path("p.settings").string(); }
    // The folder the outputs go to; nothing else is in it.
    fs::path Out(const std::string& name = {}) const
    {
        // An empty name gives the folder itself; joining an empty name to it would leave a
        // trailing separator.
        return name.empty() ? m_folder.Path("out") : m_folder.Path("out") / name;
    }

    // Standard input is empty. The default limits leave the run unrestricted.
    ToolRun Write(const std::string& output, const ToolLimits& limits = {})
    {
        return RunTool({"write", SettingsPath(), output}, m_folder.Path(), {}, limits);
    }

    // Lists names directly in the folder, of whatever kind, without going into subfolders. The set
    // makes the comparison independent of the order in which the directory is read.
    std::set<std::string> OutEntries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    TestSupport::TempFolder m_folder;
    std::string m_expected;
};

TEST_F(ToolOutputTest, ReplacesAnOldFileKeepingItsPermissionBits)
{
    WriteFileBytes(Out("p.xml"), "old");
    // These bits are 0640, which differ from the 0644 of an ordinary create under umask 022, so
    // kept bits can be told from default ones.
    fs::permissions(Out("p.xml"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ToolRun run = Write(Out("p.xml").string());
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(m_expected, ReadFileBytes(Out("p.xml")));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(Out("p.xml")).permissions());
    EXPECT_EQ(std::set<std::string>{"p.xml"}, OutEntries());

    // A new file gets the bits an ordinary create gives it.
    const mode_t mask = ::umask(022);
    // The tool inherits the umask of this process, which is why it is set around the run and put
    // back afterwards. An ordinary create asks for 0666; with 022 masked out, 0644 is left.
    EXPECT_EQ(0, Write(Out("new.xml").string()).Status);
    ::umask(mask);
    EXPECT_EQ(fs::perms(0644), fs::status(Out("new.xml")).permissions());
}

TEST_F(ToolOutputTest, FollowsSymbolicLinksToWriteAtTheirTarget)
{
    fs::create_directory(Out("real"));
    WriteFileBytes(Out("real/p.xml"), "old");
    // A relative link target counts from the folder of the link, so this leads to p.xml in "real".
    // The next link adds a second hop, and the third points to a file that does not exist yet.
    fs::create_symlink("real/p.xml", Out("link.xml"));
    fs::create_symlink("link.xml", Out("link-to-link.xml"));
    fs::create_symlink("real/absent.xml", Out("dangling.xml"));

    EXPECT_EQ(0, Write(Out("link-to-link.xml").string()).Status);
    // Renaming the new file over the name given on the command line would turn the link into a
    // regular file, so both links on the way are tested.
    EXPECT_TRUE(fs::is_symlink(Out("link.xml")));
    EXPECT_TRUE(fs::is_symlink(Out("link-to-link.xml")));
    EXPECT_EQ(m_expected, ReadFileBytes(Out("real/p.xml")));

    EXPECT_EQ(0, Write(Out("dangling.xml").string()).Status);
    EXPECT_TRUE(fs::is_symlink(Out("dangling.xml")));
    EXPECT_EQ(m_expected, ReadFileBytes(Out("real/absent.xml")));
    // OutEntries() does not look into "real", so its names are gathered here; a temporary file
    // left beside the target would appear. The extra parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ((std::set<std::string>{"absent.xml", "p.xml"}), [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out("real"))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }());
}

TEST_F(ToolOutputTest, ANameBeyondTheFirstPlaneIsTheFileAskedFor)
{
    // Four UTF-8 bytes for U+1F600, which takes a surrogate pair in UTF-16. It stands in the
    // folder's name and the file's, so a wrong conversion of either would miss the file.
    const std::string smiley = "\xF0\x9F\x98\x80";
    fs::create_directory(Out("d" + smiley));
    EXPECT_EQ(0, Write(Out("d" + smiley + "/p" + smiley + ".xml").string()).Status);
    EXPECT_EQ(m_expected, ReadFileBytes(Out("d" + smiley + "/p" + smiley + ".xml")));
    EXPECT_EQ(std::set<std::string>{"d" + smiley}, OutEntries());
}

TEST_F(ToolOutputTest, WritesAFileThatIsNotRegularInPlace)
{
    const fs::path pipe = Out("pipe");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    std::string received;
    // Opening a pipe for writing blocks until someone opens it for reading, so the reader has to
    // run in a thread started before the tool. It ends when the tool closes its side.
    std::thread reader([&] { received = ReadFileBytes(pipe); });
    const ToolRun run = Write(pipe.string());
    // The join has to come before `received` is read, as the other thread writes it.
    reader.join();
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(m_expected, received);
    // Had the tool renamed a file over the pipe, the name would no longer be a pipe.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(std::set<std::string>{"pipe"}, OutEntries());

    EXPECT_EQ(0, Write("/dev/null").Status);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(ToolOutputTest, AFailedWriteLeavesTheOldFileAndNoFragment)
{
    WriteFileBytes(Out("p.xml"), "old");
    // The limit stops the write halfway, as a full disk would.
    const ToolRun run =
        Write(Out("p.xml").string(), ToolLimits{m_expected.size() / 2, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(1, run.Status);
    // "File too large" is the system's text for a write beyond the file size limit, so the cause
    // is carried through to the message.
    EXPECT_EQ("tandrel-xml: " + Out("p.xml").string() +
                  ": not written: the output file could not be written completely: File too large\n",
              run.Err);
    EXPECT_EQ("old", ReadFileBytes(Out("p.xml")));
    EXPECT_EQ(std::set<std::string>{"p.xml"}, OutEntries());

    // A device is written in place; its failure has its cause too.
    const ToolRun full = Write("/dev/full");
    EXPECT_EQ(1, full.Status);
    EXPECT_EQ("tandrel-xml: /dev/full: not written: the output file could not be written completely: No space left on "
              "device\n",
              full.Err);
}

TEST_F(ToolOutputTest, AnOutputThatCannotBeMadeSaysWhy)
{
    fs::create_directory(Out("folder"));
    // A link to itself can never be resolved, which gives the "Too many levels" cause below.
    fs::create_symlink("loop.xml", Out("loop.xml"));
    // The long name has 300 + 4 = 304 bytes, above the 255 that common file systems allow for one
    // name.
    const struct {
        std::string Output;
        std::string Cause;
    } cases[] = {
        {Out("missing/p.xml").string(), "No such file or directory"},
        {Out(std::string(300, 'x') + ".xml").string(), "File name too long"},
        {Out("folder").string(), "Is a directory"},
        {Out("loop.xml").string(), "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        const ToolRun run = Write(c.Output);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ("tandrel-xml: " + c.Output + ": not written: the output file cannot be opened: " + c.Cause + "\n",
                  run.Err);
    }
    // Only what the test made itself is left, so none of the failed runs dropped a temporary file
    // here.
    EXPECT_EQ((std::set<std::string>{"folder", "loop.xml"}), OutEntries());
}

TEST_F(ToolOutputTest, ASignalDuringTheRunLeavesNoFragment)
{
    WriteFileBytes(Out("p.xml"), "old");
    // The tool waits at the settings pipe, its output prepared.
    const fs::path pipe = m_folder.Path("settings.pipe");
    // Nobody opens this pipe for writing, so the tool blocks on it and stays alive until the
    // signal.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const pid_t tool = CliTest::StartTool({"write", pipe.string(), Out("p.xml").string()}, m_folder.Path());
    // Waits for a second name beside p.xml, the temporary file. The wait is bounded: 500 rounds of
    // 10 ms, about 5 seconds.
    for (int waited = 0; OutEntries().size() < 2 && waited < 500; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Not an ASSERT: leaving here would skip the kill and the wait, and the blocked tool would
    // stay behind.
    EXPECT_EQ(2u, OutEntries().size()) << "no temporary file seen";
    ::kill(tool, SIGTERM);
    const ToolRun run = CliTest::WaitForTool(tool, m_folder.Path());
    // The tool has to end by the signal itself, not by a normal exit, so a parent process still
    // sees why it stopped.
    EXPECT_EQ(SIGTERM, run.Signal);
    EXPECT_EQ("old", ReadFileBytes(Out("p.xml")));
    EXPECT_EQ(std::set<std::string>{"p.xml"}, OutEntries());
}

} // namespace
