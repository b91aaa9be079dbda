/*
 * Runs the public facade from end to end with fake host projects, writing real files into
 * temporary folders. Projects are all converted first, then drained and written one after another;
 * the tests tell the two phases apart by which files exist after a failure. Others cover the goal
 * values keyed by GUID, numbers under a host's locale, and readers that break their contract. The
 * locale tests are skipped where the German locale is missing.
 */
#include <tandrelxml/api/TandrelXmlConfig.h>

#include "HostFakes.h"
#include "support/GoalDocuments.h"
#include "support/NumericLocale.h"
#include "support/TempFolder.h"

#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <functional>
#include <locale>
#include <stdexcept>

using namespace HostFakes;
using namespace GoalDocuments;
using NativeTandrelXmlConfig::ProjectStatus;
using TestSupport::ReadFileBytes;
using TestSupport::TempFolder;
using TestSupport::W;

namespace {

namespace fs = std::filesystem;

// A boundary condition "g1" to couple, and convergence options for a
// transient run.
const WideString Settings = DocumentText(Indexed("Features_BC", 0, Indexed("BC", 0, Entry("GUID", "g1"))) +
                                         Indexed("ConvergenceOptions", 0, Entry("UseMaxPhysTime", "0")));

// The node map's key "g1" matches the GUID in Settings, so its boundary condition gets node 12.
// The project is steady until a test sets Transient.
std::shared_ptr<FakeProject> Coupled(const fs::path& file)
{
    auto project = MakeProject(Settings, W(file.string()));
    project->Nodes = std::make_shared<NodeDictionary>(NodeDictionary{{TANDREL_TEXT("g1"), 12}});
    return project;
}

} // namespace

TEST(TandrelXmlConfig, EmptyCollectionIsTrue)
{
    EXPECT_TRUE(TandrelXmlConfig::WriteTandrelXmlConfigFiles({}));
    const auto result = TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult({});
    // With no project there is nothing to fail: the result is a success that wrote nothing.
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.ProjectsWritten, 0u);
}

TEST(TandrelXmlConfig, WritesOneConfigurationFilePerProject)
{
    TempFolder dir;
    auto steady = Coupled(dir.Path("steady.xml"));
    auto transient = Coupled(dir.Path("transient.xml"));
    transient->Transient = std::make_shared<FakeTransientData>(0.5, 10.0, &transient->Log);

    EXPECT_TRUE(TandrelXmlConfig::WriteTandrelXmlConfigFiles({steady, transient}));

    const std::string steadyFile = ReadFileBytes(dir.Path("steady.xml"));
    EXPECT_NE(steadyFile.find("<Node_id value=\"12\"/>"), std::string::npos) << steadyFile;
    // Settings holds UseMaxPhysTime, so the search includes the "<" to find only an element whose
    // name begins with MaxPhysTime. A steady project must not get one.
    EXPECT_EQ(steadyFile.find("<MaxPhysTime "), std::string::npos) << steadyFile;
    const std::string transientFile = ReadFileBytes(dir.Path("transient.xml"));
    // The 10 is the Duration of the transient data; the document holds no such value.
    EXPECT_NE(transientFile.find("<MaxPhysTime value=\"10\"/>"), std::string::npos) << transientFile;

    for (const auto& project : {steady, transient}) {
        // The position equals the length of the text: the reader was drained to its end and not
        // one unit beyond.
        EXPECT_EQ(static_cast<FakeStreamReader&>(*project->Reader).Position(), Settings.size());
        // No record of ours still holds the host's reader.
        EXPECT_EQ(project->Reader.use_count(), 1);
    }
}

TEST(TandrelXmlConfig, ResultTellsWhichProjectFailed)
{
    TempFolder dir;
    // A document without any boundary conditions, which ends in a status and not in an exception.
    auto empty = MakeProject(DocumentText(""), W(dir.Path("2.xml").string()));
    const ProjectCollection projects{Coupled(dir.Path("1.xml")), empty, Coupled(dir.Path("3.xml"))};

    const auto result = TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects);
    // Work stops at the failing project: the first file stays, and the third project is not tried
    // though nothing is wrong with it.
    EXPECT_EQ(result.ProjectsWritten, 1u);
    EXPECT_EQ(result.Status, ProjectStatus::NoFeaturesBC);
    EXPECT_TRUE(fs::exists(dir.Path("1.xml")));
    EXPECT_FALSE(fs::exists(dir.Path("2.xml")));
    EXPECT_FALSE(fs::exists(dir.Path("3.xml")));
}

TEST(TandrelXmlConfig, MissingPathOrNodeMapFailsBeforeAnyFileIsWritten)
{
    TempFolder dir;
    auto noPath = Coupled(dir.Path("2.xml"));
    noPath->Path.reset();
    auto noNodeMap = Coupled(dir.Path("2.xml"));
    noNodeMap->Nodes.reset();

    // Three ways to be incomplete: no path, no node map, and no project object at all.
    for (const auto& broken : {noPath, noNodeMap, std::shared_ptr<FakeProject>()}) {
        auto first = Coupled(dir.Path("1.xml"));
        EXPECT_THROW(TandrelXmlConfig::WriteTandrelXmlConfigFiles({first, broken}), MissingObjectError);
        EXPECT_FALSE(fs::exists(dir.Path("1.xml")));
        // The good project comes first, yet its reader was never asked for anything: the broken
        // one is found while all projects are being converted, before any text is drained.
        EXPECT_EQ(static_cast<FakeStreamReader&>(*first->Reader).PropertyReads(), 0u);
    }
}

TEST(TandrelXmlConfig, MissingStreamReaderFailsWhenItsProjectIsDrained)
{
    // A null reader and one whose properties return empty callables count alike as a missing
    // object.
    for (const auto& reader :
         {std::shared_ptr<IStreamReader>(), std::shared_ptr<IStreamReader>(std::make_shared<EmptyCallableReader>())}) {
        TempFolder dir;
        auto broken = Coupled(dir.Path("2.xml"));
        broken->Reader = reader;
        EXPECT_THROW(TandrelXmlConfig::WriteTandrelXmlConfigFiles({Coupled(dir.Path("1.xml")), broken}),
                     MissingObjectError);
        // Unlike a missing path, a missing reader shows up only when its own project's turn comes,
        // so the first file is already written.
        EXPECT_TRUE(fs::exists(dir.Path("1.xml")));
        EXPECT_FALSE(fs::exists(dir.Path("2.xml")));
    }
}

TEST(TandrelXmlConfig, GoalValuesAreKeyedByGuid)
{
    // Each goal is a type and a GUID text, each ambient parameter a type and a value. Both goals
    // of type 1 take 2.5, and type 44 has no ambient value and gives 0.0. The first GUID is
    // written in upper case, in braces and without hyphens, and must still give the same key as
    // the plain form.
    const WideString text = DocumentText(Goals({{"1", "{0123456789ABCDEF0123456789ABCDEF}"},
                                                {"1", "fedcba98-7654-3210-fedc-ba9876543210"},
                                                {"44", "00000000-0000-0000-0000-000000000001"}}) +
                                         Ambient({{"1", "2.5"}}));
    boost::uuids::string_generator guid;
    EXPECT_EQ(TandrelXmlConfig::PopulateAmbientParameterValues(text),
              (std::map<boost::uuids::uuid, double>{{guid("01234567-89ab-cdef-0123-456789abcdef"), 2.5},
                                                    {guid("fedcba98-7654-3210-fedc-ba9876543210"), 2.5},
                                                    {guid("00000000-0000-0000-0000-000000000001"), 0.0}}));
    // The raw form keeps the texts as the document holds them.
    EXPECT_EQ(TandrelXmlConfig::CollectRawGoalValues(text).count(TANDREL_TEXT("{0123456789ABCDEF0123456789ABCDEF}")),
              1u);
}

TEST(TandrelXmlConfig, DocumentWithoutGoalsGivesAnEmptyMap)
{
    EXPECT_TRUE(TandrelXmlConfig::PopulateAmbientParameterValues(DocumentText(Ambient({{"1", "2.5"}}))).empty());
    // A wholly empty text is no error either; it gives an empty map.
    EXPECT_TRUE(TandrelXmlConfig::PopulateAmbientParameterValues(WideString()).empty());
}

TEST(TandrelXmlConfig, GoalTextThatIsNoGuidThrows)
{
    // An empty text, a word that is no GUID, and one with an unclosed brace. The exception passes
    // to the caller; such a goal is not left out of the map silently.
    for (const char* guidText : {"", "g1", "{01234567-89ab-cdef-0123-456789abcdef"}) {
        const WideString text = DocumentText(Goals({{"1", guidText}}) + Ambient({{"1", "2.5"}}));
        EXPECT_THROW(TandrelXmlConfig::PopulateAmbientParameterValues(text), GuidFormatError) << guidText;
    }
}

TEST(TandrelXmlConfig, TwoTextsOfOneGuidThrow)
{
    // The same GUID in two spellings, which differ as texts but would collide as keys. The goals'
    // types differ as well, so a silent winner would decide between 2.5 and 0.0.
    const WideString text = DocumentText(
        Goals({{"1", "{01234567-89ab-cdef-0123-456789abcdef}"}, {"44", "0123456789ABCDEF0123456789ABCDEF"}}) +
        Ambient({{"1", "2.5"}}));
    // The order in the message is not that of the document, where the braced text comes first: "0"
    // sorts before "{".
    try {
        TandrelXmlConfig::PopulateAmbientParameterValues(text);
        FAIL() << "no exception";
    } catch (const DuplicateGuidError& error) {
        // The texts in ascending order: the plain one comes first.
        EXPECT_STREQ(error.what(), "goal GUID texts \"0123456789ABCDEF0123456789ABCDEF\" and "
                                   "\"{01234567-89ab-cdef-0123-456789abcdef}\" denote the same GUID");
    }
}

// A C++ host may set its own global locale (a comma and digit grouping);
// the files and the goal values are the same under it.
TEST(TandrelXmlConfig, AHostsGlobalLocaleChangesNoNumber)
{
    const std::string guid = "{01234567-89ab-cdef-0123-456789abcdef}";
    // The numbers are chosen so that a comma locale would show: 1234567 and 12345 are long enough
    // to be grouped, and 0.005 and 293.5 have a decimal point. The key 007 must come out as 7, so
    // the keys are read and written as numbers, not copied as text.
    const WideString text = DocumentText(
        Indexed("Features_BC", 0,
                Indexed("BC", 0, Entry("GUID", "g1") + "<Faces_Keys size=\"2\"> 007 1234567 </Faces_Keys>\n")) +
        Indexed("ExcelParameter", 0, Entry("ExcelParameterType", "1077") + Entry("ExcelParameterValue", "0.005")) +
        Goals({{"1", guid}}) + Ambient({{"1", "293.5"}}));
    TestSupport::GlobalLocale host(TestSupport::CommaLocaleName);
    if (!host.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    TempFolder dir;
    auto project = MakeProject(text, W(dir.Path("p.xml").string()));
    project->Nodes = std::make_shared<NodeDictionary>(NodeDictionary{{TANDREL_TEXT("g1"), 12345}});
    // 3600.5 would show both faults at once, a grouped thousand and a decimal comma.
    project->Transient = std::make_shared<FakeTransientData>(0.25, 3600.5, &project->Log);
    ASSERT_TRUE(TandrelXmlConfig::WriteTandrelXmlConfigFiles({project}));

    const std::string written = ReadFileBytes(dir.Path("p.xml"));
    // The expected 0.250000 is the fake's time step of 0.25, which takes the place of the
    // document's 0.005.
    for (const char* expected : {"<Node_id value=\"12345\"/>", "<Faces_Keys size=\"2\"> 7 1234567 </Faces_Keys>",
                                 "<MaxPhysTime value=\"3600.5\"/>", "<ExcelParameterValue value=\"0.250000\"/>"}) {
        EXPECT_NE(written.find(expected), std::string::npos) << expected << " in\n" << written;
    }
    const auto goals = TandrelXmlConfig::PopulateAmbientParameterValues(text);
    ASSERT_EQ(goals.size(), 1u);
    // Reading must not follow the locale either: with a comma as decimal sign the number would end
    // at 293.
    EXPECT_EQ(goals.begin()->second, 293.5);
    // The host's global locale must still be in force after both calls.
    EXPECT_EQ(std::locale().name(), TestSupport::CommaLocaleName);
}

// The root saves the name LC_NUMERIC has when it is made and puts it back;
// a locale the host sets while its text is drained is the host's own and
// stays after the call.
TEST(TandrelXmlConfig, ALocaleTheHostSetsWhileDrainingStays)
{
    class SwitchingReader final : public FakeStreamReader {
    public:
        using FakeStreamReader::FakeStreamReader;
        std::function<bool()> EndOfStream() const override
        {
            // The base's callable is fetched once, when the property is read, by a qualified call
            // that does not come back to this override. The switch waits for the first call of the
            // returned callable, so it happens in the middle of draining and not while the
            // property is read.
            return [this, ended = FakeStreamReader::EndOfStream()] {
                if (!m_switched) {
                    m_switched = true;
                    std::setlocale(LC_NUMERIC, "C.utf8");
                }
                return ended();
            };
        }

    private:
        mutable bool m_switched = false;
    };
    TestSupport::NumericLocale host("de_DE.UTF-8");
    if (!host.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    TempFolder dir;
    auto project = Coupled(dir.Path("p.xml"));
    project->Reader = std::make_shared<SwitchingReader>(Settings);
    EXPECT_TRUE(TandrelXmlConfig::WriteTandrelXmlConfigFiles({project}));
    // Putting back the locale in force before the call would give the German one here; the host's
    // later choice must win.
    EXPECT_EQ(TestSupport::NumericLocale::Current(), "C.utf8");
}

// A host's block reader that hands over nothing without reporting its end
// (or a short block, or more than the block holds) breaks the project's
// contract: the same InvalidProjectError as the native entry gives, through
// every entry of the facade, and no file.
TEST(TandrelXmlConfig, ABlockReaderThatBreaksItsContractIsAnInvalidProject)
{
    class BrokenBlockReader final : public FakeStreamReader {
    public:
        // The first number is how many blanks are really written; the second, when not 0, is how
        // far the returned count goes beyond the block.
        BrokenBlockReader(WideString text, std::size_t handedOver, std::size_t claimed)
            : FakeStreamReader(std::move(text)), m_handedOver(handedOver), m_claimed(claimed)
        {
        }
        BlockReader ReadBlock() const override
        {
            // The end flag has no name because it is never set, which is the breach in the first
            // two cases. The fill is held to the capacity, so only the returned count is ever
            // wrong: with 3 and 0 it writes and returns 3, with 0 and 1 it writes nothing and
            // returns the capacity plus one.
            return [this](WideChar* buffer, std::size_t capacity, bool&) {
                std::fill_n(buffer, std::min(capacity, m_handedOver), u' ');
                return m_claimed == 0 ? std::min(capacity, m_handedOver) : capacity + m_claimed;
            };
        }

    private:
        std::size_t m_handedOver;
        std::size_t m_claimed;
    };
    using NativeTandrelXmlConfig::InvalidProjectError;
    // The lambdas drop the differing return values, so that all four entries fit one function type
    // and must fail alike.
    const std::function<void(const ProjectCollection&)> entries[] = {
        [](const auto& projects) { TandrelXmlConfig::WriteTandrelXmlConfigFiles(projects); },
        [](const auto& projects) { TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects); },
        [](const auto& projects) {
            std::vector<Check::ProjectCheck> checks;
            TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects, checks);
        },
        [](const auto& projects) { TandrelXmlConfig::CheckProjects(projects); },
    };
    struct Breach {
        std::size_t HandedOver;
        std::size_t Claimed; // beyond the block; 0: what was handed over
        const char* Says;
    };
    for (const Breach& breach : {Breach{0, 0, "without reporting the end"}, Breach{3, 0, "without reporting the end"},
                                 Breach{0, 1, "more code units than the block holds"}}) {
        // Folder, project and reader are made anew for each run, so no file or reader state passes
        // from one entry to the next.
        for (std::size_t entry = 0; entry < std::size(entries); ++entry) {
            SCOPED_TRACE("entry " + std::to_string(entry) + ", " + breach.Says);
            TempFolder dir;
            auto project = Coupled(dir.Path("p.xml"));
            project->Reader = std::make_shared<BrokenBlockReader>(Settings, breach.HandedOver, breach.Claimed);
            try {
                entries[entry]({project});
                // ADD_FAILURE lets the test go on, where FAIL would leave it at the first entry
                // that does not throw.
                ADD_FAILURE() << "no InvalidProjectError";
            } catch (const InvalidProjectError& error) {
                // The type alone would not tell the breaches apart, so the message must name the
                // one that was made.
                EXPECT_NE(std::string(error.what()).find(breach.Says), std::string::npos) << error.what();
            }
            EXPECT_FALSE(fs::exists(dir.Path("p.xml")));
        }
    }
}
