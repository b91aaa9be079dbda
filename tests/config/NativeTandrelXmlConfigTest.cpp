/*
 * Runs whole projects from their source text to the files on disk and checks the result, the files
 * and how far each reader was used. A test builds projects with MakeProject from a path in a
 * temporary folder, a reader and a node map, and passes them as one list. The list is checked
 * before any text is read; then each project is read, adjusted and written before the next one
 * starts, and the first failure ends the run. The readers from Source count their calls, so a zero
 * EndOfStreamCalls shows that a project was not reached.
 */
#include "ConfigTestSupport.h"
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

using namespace ConfigTest;
using namespace TestSupport;

namespace {

// A project as the host hands it over: UTF-16 with a surrogate pair, Excel
// parameters, goals, three boundary conditions of which two are coupled.
const WideString ProjectText = TANDREL_TEXT("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") TANDREL_TEXT(
    "<settings product=\"Corvane\" version=\"5\">\n") TANDREL_TEXT("<ProjectName value=\"Pump \u00e9 \U0001F600\"/>\n")
    TANDREL_TEXT("<ConvergenceOptions index=\"0\">\n") TANDREL_TEXT("<UseMaxPhysTime value=\"0\"/>\n") TANDREL_TEXT(
        "<MaxPhysTime value=\"0\"/>\n") TANDREL_TEXT("<Goal index=\"0\">\n<GUID value=\"goal-1\"/>\n</Goal>\n")
        TANDREL_TEXT("</ConvergenceOptions>\n") TANDREL_TEXT("<Ambient index=\"0\">\n")
            TANDREL_TEXT("<ExcelParameterCollection index=\"0\">\n") TANDREL_TEXT("<ExcelParameter index=\"0\">\n")
                TANDREL_TEXT("<ExcelParameterType value=\"5\"/>\n<ExcelParameterValue value=\"101325\"/>\n")
                    TANDREL_TEXT("</ExcelParameter>\n") TANDREL_TEXT("<ExcelParameter index=\"1\">\n") TANDREL_TEXT(
                        "<ExcelParameterValue value=\"0.005\"/>\n<ExcelParameterType value=\"1077\"/>\n")
                        TANDREL_TEXT("</ExcelParameter>\n") TANDREL_TEXT("</ExcelParameterCollection>\n")
                            TANDREL_TEXT("</Ambient>\n") TANDREL_TEXT("<Features_BC index=\"0\">\n") TANDREL_TEXT(
                                "<BC index=\"0\">\n<GUID value=\"{0A1B-inlet}\"/>\n<Name value=\"Inlet\"/>\n")
                                TANDREL_TEXT("<Faces_Keys size=\"2\"> 11 12 </Faces_Keys>\n<BodiesIDs size=\"1\"> "
                                             "body-1 </BodiesIDs>\n</BC>\n")
                                    TANDREL_TEXT(
                                        "<BC index=\"1\">\n<GUID value=\"wall\"/>\n<Name value=\"Wall\"/>\n</BC>\n")
                                        TANDREL_TEXT("<BC index=\"2\">\n<GUID value=\"outlet\"/>\n") TANDREL_TEXT(
                                            "<Excluded_Faces_Keys size=\"1\"> 007 </Excluded_Faces_Keys>\n<Faces_Keys "
                                            "size=\"1\"> 21 </Faces_Keys>\n</BC>\n") TANDREL_TEXT("</Features_BC>\n")
                                            TANDREL_TEXT("</settings>\n");

// The two sides differ on purpose: "missing" names no GUID of ProjectText, and the condition
// "wall" has no entry here. The exact file comparison therefore covers an unused key and an
// uncoupled condition next to the two that match.
const NativeNodeMap NodeMap = {
    {TANDREL_TEXT("outlet"), 4}, {TANDREL_TEXT("{0A1B-inlet}"), 3}, {TANDREL_TEXT("missing"), 9}};

// The expected files lie in the "config" folder below TANDREL_TEST_DATA, which the build has to
// define. They are compared in full, so a change to the written format needs new expected files
// too.
std::string ExpectedFile(const std::string& name)
{
    return ReadFileBytes(std::filesystem::path(TANDREL_TEST_DATA) / "config" / name);
}

WideString Body(const WideString& body)
{
    return Document(body);
}

// Enough for a project without transient data: one "Features_BC" node with one condition. It has
// no "ConvergenceOptions", so a project with transient data would be refused with this text.
const WideString Minimal =
    Body(TANDREL_TEXT("<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID value=\"g\"/>\n</BC>\n</Features_BC>\n"));

// Returned as the concrete type, so a test can keep the pointer and look at the call counts after
// the run.
std::shared_ptr<CountingReader> Source(const WideString& text)
{
    return std::make_shared<CountingReader>(text);
}

} // namespace

TEST(NativeTandrelXmlConfig, EmptyListSucceeds)
{
    // Nothing to do counts as success: no project is written, yet Succeeded() holds and the short
    // form returns true.
    const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult({});
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.ProjectsWritten, 0u);
    EXPECT_TRUE(WriteTandrelXmlConfigFiles({}));
}

TEST(NativeTandrelXmlConfig, SteadyAndTransientFilesAreExact)
{
    const TempFolder folder;
    // The run happens under another numeric locale, so a number formatted with the caller's
    // settings would show up as a difference in the exact files.
    NumericLocale locale(TestSupport::OtherLocaleName);
    // Both projects hold the same text and node map. Only the second carries transient data, with
    // a duration of 3600, so its file differs from the first by what the transient step changes.
    const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult({
        MakeProject(WidePath(folder, "steady.xml"), Source(ProjectText), NodeMap),
        MakeProject(WidePath(folder, "transient.xml"), Source(ProjectText), NodeMap, Transient(0.01, 3600.0)),
    });
    EXPECT_TRUE(result.Succeeded()) << Describe(result.Status);
    EXPECT_EQ(result.ProjectsWritten, 2u);
    EXPECT_EQ(ReadTextFileBytes(folder.Path("steady.xml")), ExpectedFile("steady.xml"));
    EXPECT_EQ(ReadTextFileBytes(folder.Path("transient.xml")), ExpectedFile("transient.xml"));
    // When the locale could not be set there is nothing to restore, and only the file comparison
    // counts. When it was set, it has to be in force again after the call.
    if (locale.Active) {
        EXPECT_EQ(NumericLocale::Current(), TestSupport::OtherLocaleName);
    }
}

TEST(NativeTandrelXmlConfig, StopsAtTheFirstProjectThatFails)
{
    const TempFolder folder;
    // Old contents are placed at both paths so that opening a file too early would show: opening
    // for writing would already have emptied it.
    WriteFileBytes(folder.Path("second.xml"), "old second");
    WriteFileBytes(folder.Path("third.xml"), "old third");
    const auto third = Source(Minimal);
    // The second body has no "Features_BC" node. It is refused after its text is read but before
    // its file is opened, and the third project is not started.
    const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult({
        MakeProject(WidePath(folder, "first.xml"), Source(Minimal), {{TANDREL_TEXT("g"), 1}}),
        MakeProject(WidePath(folder, "second.xml"), Source(Body(TANDREL_TEXT("<a value=\"1\"/>\n")))),
        MakeProject(WidePath(folder, "third.xml"), third),
    });
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ProjectsWritten, 1u);
    EXPECT_EQ(result.Status, ProjectStatus::NoFeaturesBC);
    // The node map {"g", 1} reaches the file as a "Node_id" of 1. The first file stays in place
    // although the run fails later.
    EXPECT_NE(ReadTextFileBytes(folder.Path("first.xml")).find("<Node_id value=\"1\"/>"), std::string::npos);
    EXPECT_EQ(ReadTextFileBytes(folder.Path("second.xml")), "old second");
    EXPECT_EQ(ReadTextFileBytes(folder.Path("third.xml")), "old third");
    // Not one call on the third reader: the run ends at the failure instead of going on to later
    // projects.
    EXPECT_EQ(third->EndOfStreamCalls, 0u);

    EXPECT_FALSE(WriteTandrelXmlConfigFiles({MakeProject(WidePath(folder, "x.xml"), Source(TANDREL_TEXT("")))}));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("x.xml")));
}

// The caller hears of each file once it is complete and before the next
// project's text is asked for; a refused project is not announced.
TEST(NativeTandrelXmlConfig, WrittenIsToldOfEachFileBeforeTheNextProjectIsDrained)
{
    const TempFolder folder;
    const auto second = Source(Minimal);
    const auto third = Source(Body(TANDREL_TEXT("<a value=\"1\"/>\n")));
    std::vector<std::string> told;
    const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult(
        {
            MakeProject(WidePath(folder, "first.xml"), Source(Minimal)),
            MakeProject(WidePath(folder, "second.xml"), second),
            MakeProject(WidePath(folder, "third.xml"), third),
        },
        [&](std::size_t index) {
            // The index is the project's place in the list, counted from 0. Only 0 and 1 can
            // arrive, since the third project has no "Features_BC" node and is refused.
            const std::string name = index == 0 ? "first.xml" : "second.xml";
            // The file is read back inside the callback, so the closing tag is found only if the
            // writer has already flushed it. The last number is the call count of the following
            // project's reader, and 0 means that its reading has not begun.
            told.push_back(
                std::to_string(index) + " " +
                (ReadFileBytes(folder.Path(name)).find("</settings>") != std::string::npos ? "complete" : "partial") +
                " " + std::to_string(index == 0 ? second->EndOfStreamCalls : third->EndOfStreamCalls));
        });
    EXPECT_EQ(result.Status, ProjectStatus::NoFeaturesBC);
    EXPECT_EQ(told, (std::vector<std::string>{"0 complete 0", "1 complete 0"}));
}

TEST(NativeTandrelXmlConfig, SamePathTwiceKeepsTheSecond)
{
    const TempFolder folder;
    const WideString path = WidePath(folder, "same.xml");
    const WideString second =
        Body(TANDREL_TEXT("<Name value=\"second\"/>\n<Features_BC index=\"0\">\n<BC index=\"0\">\n")
                 TANDREL_TEXT("</BC>\n</Features_BC>\n"));
    // Equal paths in one list are not refused. Both projects count as written, and the second
    // replaces the file of the first.
    const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult({
        MakeProject(path, Source(Minimal)),
        MakeProject(path, Source(second)),
    });
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.ProjectsWritten, 2u);
    const std::string written = ReadTextFileBytes(folder.Path("same.xml"));
    EXPECT_NE(written.find("<Name value=\"second\"/>"), std::string::npos);
    // The GUID of the first text must be gone, which shows that the file was written anew and not
    // appended to.
    EXPECT_EQ(written.find("<GUID value=\"g\"/>"), std::string::npos);
}

TEST(NativeTandrelXmlConfig, OutputThatCannotBeWrittenStopsTheRun)
{
    const TempFolder folder;
    // One case for each way the output can fail. A missing parent folder is not created, so the
    // open fails with ENOENT. A path with a NUL inside is refused without a system call, hence
    // error 0. The full device opens, but the data cannot be stored, which gives ENOSPC.
    const struct {
        WideString Path;
        ProjectStatus Status;
        int SystemError;
    } cases[] = {
        {WidePath(folder, "missing/out.xml"), ProjectStatus::CannotOpenOutput, ENOENT},
        {WidePath(folder, "out") + WideString(1, u'\0') + TANDREL_TEXT(".xml"), ProjectStatus::PathHoldsNul, 0},
        {TANDREL_TEXT("/dev/full"), ProjectStatus::OutputIncomplete, ENOSPC},
    };
    for (const auto& [path, status, systemError] : cases) {
        // A full device where the system has one (Wine's /dev/full takes every write).
        if (path == TANDREL_TEXT("/dev/full") && !std::filesystem::exists("/dev/full")) {
            continue;
        }
        // Made anew for each case, so its count belongs to this run alone. It stays 0 because the
        // failure of the first project ends the run.
        const auto later = Source(Minimal);
        const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult({
            MakeProject(path, Source(Minimal)),
            MakeProject(WidePath(folder, "later.xml"), later),
        });
        EXPECT_EQ(result.Status, status) << Describe(result.Status);
        EXPECT_EQ(result.SystemError, systemError);
        EXPECT_EQ(result.ProjectsWritten, 0u);
        EXPECT_EQ(later->EndOfStreamCalls, 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path("missing")));
    // A path cut at its NUL would have created a file named "out".
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("later.xml")));
}

TEST(NativeTandrelXmlConfig, TextReachesTheReaderUnitForUnit)
{
    const TempFolder folder;
    // A NUL inside a value: it is read, and the writer ends the value there.
    const WideString withNul =
        Body(TANDREL_TEXT("<Name value=\"a") + WideString(1, u'\0') + TANDREL_TEXT("b\"/>\n") +
             TANDREL_TEXT("<Features_BC index=\"0\">\n<BC index=\"0\">\n</BC>\n</Features_BC>\n"));
    // A text longer than the drain buffer's first room.
    const WideString longValue(300000, u'x');
    // The value alone has 300000 units, so the text cannot fit in a small first buffer. A unit
    // lost or doubled while the buffer grows would break the search for the full value below.
    const WideString longText =
        Body(TANDREL_TEXT("<Long value=\"") + longValue + TANDREL_TEXT("\"/>\n") +
             TANDREL_TEXT("<Features_BC index=\"0\">\n<BC index=\"0\">\n</BC>\n</Features_BC>\n"));
    ASSERT_GT(longText.size(), 300000u);
    ASSERT_TRUE(WriteTandrelXmlConfigFiles({
        MakeProject(WidePath(folder, "with-nul.xml"), Source(withNul)),
        MakeProject(WidePath(folder, "long.xml"), Source(longText)),
    }));
    // The value was 'a', NUL, 'b' and comes out as "a" with its closing quote and the rest of the
    // line intact. Reading goes on past the NUL, since the "Features_BC" node after it is still
    // found.
    EXPECT_NE(ReadTextFileBytes(folder.Path("with-nul.xml")).find("<Name value=\"a\"/>\n"), std::string::npos);
    const std::string written = ReadTextFileBytes(folder.Path("long.xml"));
    EXPECT_NE(written.find("<Long value=\"" + std::string(300000, 'x') + "\"/>\n"), std::string::npos);
    // "</settings>" has 11 characters and the line break makes 12, so this compares the very end
    // of the file and shows that nothing follows the closing tag.
    EXPECT_EQ(written.substr(written.size() - 12), "</settings>\n");
}

// A block reader that hands over nothing and never reports its end.
class StuckReader final : public INativeStreamReader {
public:
    bool EndOfStream() const override { return false; }
    WideChar ReadNext() const override { return u'x'; }
    // Returns no units and leaves the end flag untouched. A loop that waits only for the flag
    // would run forever, so the caller has to treat an empty block without an end as an error.
    std::size_t ReadBlock(WideChar*, std::size_t, bool&) const override { return 0; }
};

TEST(NativeTandrelXmlConfig, ABrokenProjectListIsRefusedWithoutHangingOrCrashing)
{
    const TempFolder folder;
    auto noNodeMap = MakeProject(WidePath(folder, "2.xml"), Source(Minimal));
    // Removed after MakeProject, so the record is complete except for this one member.
    noNodeMap->NodeMap.reset();
    auto noReader = MakeProject(WidePath(folder, "2.xml"), nullptr);
    // The faulty project is always second of two, and the messages count from 1. A sound project
    // in front shows that the whole list is checked first.
    const struct {
        std::shared_ptr<NativeCorvaneProject> Second;
        const char* Message;
    } cases[] = {
        {nullptr, "project 2 of 2 is null"},
        {noNodeMap, "project 2 of 2 has no node map"},
        {noReader, "project 2 of 2 has no stream reader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const auto first = Source(Minimal);
        // The message has to be compared as well, which is why this is a try block and not
        // EXPECT_THROW. ADD_FAILURE catches the case where the call returns normally.
        try {
            WriteTandrelXmlConfigFilesWithResult({MakeProject(WidePath(folder, "1.xml"), first), c.Second});
            ADD_FAILURE() << "no exception";
        } catch (const InvalidProjectError& error) {
            EXPECT_STREQ(c.Message, error.what());
        }
        // Refused before the first project is drained.
        EXPECT_EQ(first->EndOfStreamCalls, 0u);
        EXPECT_FALSE(std::filesystem::exists(folder.Path("1.xml")));
    }

    // This fault cannot be seen in the list check, because the reader is there. It appears only
    // while the text is read, which is still before the file is opened.
    EXPECT_THROW(
        WriteTandrelXmlConfigFiles({MakeProject(WidePath(folder, "stuck.xml"), std::make_shared<StuckReader>())}),
        InvalidProjectError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("stuck.xml")));
}

TEST(NativeTandrelXmlConfig, ExceptionsPassWithTheLocaleRestoredAndNoFile)
{
    const TempFolder folder;
    NumericLocale locale(TestSupport::OtherLocaleName);
    WideString deep;
    // Eight levels more than the reader allows, all left open. The depth limit has to stop the
    // reading before the missing end tags matter.
    for (int i = 0; i < CKivoProjectSettings::MaxReadDepth + 8; ++i) {
        deep += TANDREL_TEXT("<N index=\"0\">\n");
    }
    // Both failures happen before the output is opened, so one path can serve both runs and must
    // not exist after them.
    const auto run = [&folder](std::shared_ptr<INativeStreamReader> reader) {
        WriteTandrelXmlConfigFiles({MakeProject(WidePath(folder, "out.xml"), std::move(reader))});
    };
    EXPECT_THROW(run(std::make_shared<ThrowingReader>()), std::runtime_error);
    EXPECT_THROW(run(Source(Body(deep))), CKivoReadLimitError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.xml")));
    // The locale has to be put back on the way out of an exception too, not only after a normal
    // return.
    if (locale.Active) {
        EXPECT_EQ(NumericLocale::Current(), TestSupport::OtherLocaleName);
    }
}

TEST(NativeTandrelXmlConfig, EveryStatusHasItsOwnLine)
{
    EXPECT_STREQ(Describe(ProjectStatus::NoFeaturesBC), "the document has no \"Features_BC\" node");
    // Listed by hand: a new status has to be added here, or its line is not checked.
    const ProjectStatus all[] = {ProjectStatus::Written,         ProjectStatus::NoFeaturesBC,
                                 ProjectStatus::NoBCList,        ProjectStatus::NoConvergenceOptions,
                                 ProjectStatus::PathHoldsNul,    ProjectStatus::CannotOpenOutput,
                                 ProjectStatus::OutputIncomplete};
    std::set<std::string> lines;
    for (const ProjectStatus status : all) {
        lines.insert(Describe(status));
    }
    // A set drops equal texts, so the sizes agree only if no two statuses share a line.
    EXPECT_EQ(lines.size(), std::size(all));
}
