// How the tool's configuration file reaches its output on Windows: a new
// file put over the old one once complete, the old file's attributes kept;
// a device written in place; after a failure the old file is as it was and
// nothing of the new one is left. (ToolOutputTest.cpp shows the POSIX roads.)

#include "ToolProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <windows.h>

namespace {

namespace fs = std::filesystem;
using CliTest::RunTool;
using CliTest::ToolRun;
using TestSupport::ReadTextFileBytes;
using TestSupport::WriteFileBytes;

const std::string Settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<settings product=\"regression test\" version =\"1\">\n"
                             "<Features_BC index=\"0\">\n"
                             "<BC index=\"0\">\n"
                             "<GUID value=\"g0\"/>\n"
                             "</BC>\n"
                             "</Features_BC>\n"
                             "</settings>\n";
// A project the write refuses.
const std::string NoFeatures = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<settings product=\"regression test\" version =\"1\">\n"
                               "</settings>\n";

class ToolOutputWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(Out());
        WriteFileBytes(m_folder.Path("p.settings"), Settings);
        WriteFileBytes(m_folder.Path("refused.settings"), NoFeatures);
    }

    fs::path Out(const std::string& name = {}) const
    {
        return name.empty() ? m_folder.Path("out") : m_folder.Path("out") / name;
    }
    ToolRun Write(const std::string& settings, const fs::path& output)
    {
        return RunTool({"write", m_folder.Path(settings).string(), output.string()}, m_folder.Path());
    }
    std::set<std::string> OutFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    static DWORD Attributes(const fs::path& path) { return ::GetFileAttributesW(path.wstring().c_str()); }

    TestSupport::TempFolder m_folder;
};

TEST_F(ToolOutputWindowsTest, AReplacedFileKeepsItsAttributes)
{
    WriteFileBytes(Out("p.xml"), "old");
    ASSERT_TRUE(::SetFileAttributesW(Out("p.xml").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));

    const ToolRun run = Write("p.settings", Out("p.xml"));
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_NE(std::string::npos, ReadTextFileBytes(Out("p.xml")).find("<GUID value=\"g0\"/>\n"));
    EXPECT_NE(0u, Attributes(Out("p.xml")) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(std::set<std::string>{"p.xml"}, OutFiles());

    const ToolRun fresh = Write("p.settings", Out("new.xml"));
    EXPECT_EQ(0, fresh.Status) << fresh.Err;
    EXPECT_EQ(0u, Attributes(Out("new.xml")) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ((std::set<std::string>{"new.xml", "p.xml"}), OutFiles());
}

TEST_F(ToolOutputWindowsTest, AFailedWriteKeepsTheOldFileAndLeavesNothingOfTheNewOne)
{
    WriteFileBytes(Out("p.xml"), "old");
    ASSERT_TRUE(::SetFileAttributesW(Out("p.xml").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));

    const ToolRun run = Write("refused.settings", Out("p.xml"));
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ("old", TestSupport::ReadFileBytes(Out("p.xml")));
    EXPECT_NE(0u, Attributes(Out("p.xml")) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(std::set<std::string>{"p.xml"}, OutFiles());

    // A file the tool may not write is left alone, with the system's cause
    // (where read-only holds: Wine run as root writes it all the same).
    WriteFileBytes(Out("locked.xml"), "old");
    ASSERT_TRUE(::SetFileAttributesW(Out("locked.xml").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    const HANDLE probe = ::CreateFileW(Out("locked.xml").wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        ::SetFileAttributesW(Out("locked.xml").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "read-only files are writable here";
    }
    const ToolRun locked = Write("p.settings", Out("locked.xml"));
    EXPECT_EQ(1, locked.Status);
    EXPECT_EQ("tandrel-xml: " + Out("locked.xml").string() +
                  ": not written: the output file cannot be opened: Permission denied\n",
              locked.Err);
    ::SetFileAttributesW(Out("locked.xml").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("old", TestSupport::ReadFileBytes(Out("locked.xml")));
    EXPECT_EQ((std::set<std::string>{"locked.xml", "p.xml"}), OutFiles());
}

TEST_F(ToolOutputWindowsTest, TheNulDeviceIsWrittenInPlace)
{
    // "nul.xml" names the NUL device in every folder.
    const ToolRun run = Write("p.settings", Out("nul.xml"));
    EXPECT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ("", run.Err);
    EXPECT_TRUE(OutFiles().empty());
}

} // namespace
