// Output that fails, through the library's entries: a write cut short after
// K bytes, for every K below the file's size, and a close that fails are
// each reported as not written completely; a stream that stops taking text
// after K code units, or cannot flush, makes Write(stream) false.

#include "FaultFixtures.h"
#include "FaultSweep.h"
#include "IoFaults.h"
#include "support/TextReader.h"
#include <tandrelxml/capi/tandrel.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include "platform/wmembuf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

using namespace FaultFixtures;
using namespace FaultSweep;
using namespace Tessaly::CorvaneUtils;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;

// One output fault: a size limit, or closes failing.
struct OutputFault {
    // Optional because 0 is a real limit, one that lets no byte through, and has to differ from no
    // limit at all.
    std::optional<std::uint64_t> SizeLimit;
    bool FailCloses = false;

    std::string Describe() const
    {
        // Reads SizeLimit without a check, so a fault that does not fail closes must have one set.
        return FailCloses ? std::string("closes failing") : "writes cut at " + std::to_string(*SizeLimit) + " bytes";
    }
};

// Every K below `size`, then closes failing.
std::vector<OutputFault> FaultsBelow(std::uint64_t size)
{
    // A size of 3 gives limits 0, 1 and 2 and then the failing close, four faults in all. A limit
    // equal to the size is left out because the whole file fits; the tests try it separately.
    std::vector<OutputFault> faults;
    for (std::uint64_t k = 0; k < size; ++k) {
        faults.push_back(OutputFault{k, false});
    }
    faults.push_back(OutputFault{std::nullopt, true});
    return faults;
}

// Runs `write` under `fault`.
template <class Write> auto UnderFault(const OutputFault& fault, Write&& write)
{
    // Lives until the function returns, so the limit covers the whole of the write and is gone
    // before the caller reads the file back.
    std::optional<FaultInjection::FileSizeLimit> limit;
    if (fault.SizeLimit) {
        limit.emplace(*fault.SizeLimit);
    }
    FaultInjection::FailClosingWrittenFiles(fault.FailCloses);
    // Held in a variable so that closes work again before the result is handed on.
    const auto result = write();
    FaultInjection::FailClosingWrittenFiles(false);
    return result;
}

class LibraryWriteFaults : public testing::Test {
protected:
    // The text is decoded here, before any fault is set. The output path is built from m_folder,
    // so the folder has to stay declared ahead of it.
    LibraryWriteFaults() : m_text(ExampleText(PumpHousing())), m_output(m_folder.Path("out.xml")) {}

    ConfigurationResult WriteNative()
    {
        // The record, node map and reader are built anew on each call, so no run starts with a
        // reader that an earlier one has used up.
        auto record = std::make_shared<NativeCorvaneProject>();
        record->XmlConfigPath = WideString(m_output.u16string());
        record->NodeMap = std::make_shared<NativeNodeMap>(PumpHousing().Nodes.begin(), PumpHousing().Nodes.end());
        record->ProjectConfig = std::make_shared<TestSupport::TextReader>(m_text);
        record->OptionalTransientData = std::make_shared<NativeTransientData>(NativeTransientData{TimeStep, Duration});
        return WriteTandrelXmlConfigFilesWithResult({record});
    }

    std::pair<tandrel_status, tandrel_config_result> WriteThroughCapi()
    {
        const std::u16string pathText = m_output.u16string();
        // The C structures take plain pointers and lengths, so the path, nodes and GUIDs are kept
        // in locals that outlive the call below.
        const std::vector<std::uint16_t> path(pathText.begin(), pathText.end());
        struct Source {
            const WideString* Text;
            static int ReadBlock(void* context, std::uint16_t* buffer, std::size_t capacity, std::size_t* count,
                                 int* ended)
            {
                const WideString& text = *static_cast<Source*>(context)->Text;
                *count = std::min(capacity, text.size());
                // Hands the text over in a single call and flags the end at once, which needs a
                // buffer with room for all of it.
                std::copy_n(text.data(), *count, buffer);
                *ended = 1;
                return 0;
            }
        } source{&m_text};
        std::vector<tandrel_node> nodes;
        std::vector<std::vector<std::uint16_t>> guids;
        for (const auto& [guid, id] : PumpHousing().Nodes) {
            guids.emplace_back(guid.begin(), guid.end());
            // The pointer stays good when the outer vector grows: the inner vectors are moved, and
            // a moved vector keeps its storage.
            nodes.push_back(tandrel_node{{guids.back().data(), guids.back().size()}, id});
        }
        const tandrel_transient_data transient{TimeStep, Duration};
        const tandrel_project project{
            {path.data(), path.size()}, nodes.data(), nodes.size(), {&source, &Source::ReadBlock}, &transient};
        tandrel_config_result result{};
        const tandrel_status status = tandrel_write_xml_config_files(&project, 1, &result);
        return {status, result};
    }

    TestSupport::TempFolder m_folder;
    WideString m_text;
    std::filesystem::path m_output;
};

TEST_F(LibraryWriteFaults, NativeEntryReportsEveryCutAndFailedCloseAsIncomplete)
{
    // A write without faults comes first; its size sets how many limits are tried and its bytes
    // are what the final write must match.
    ASSERT_TRUE(WriteNative().Succeeded());
    const std::string normal = TestSupport::ReadFileBytes(m_output);
    std::size_t runs = 0;
    for (const OutputFault& fault : FaultsBelow(normal.size())) {
        const ConfigurationResult result = UnderFault(fault, [this] { return WriteNative(); });
        ++runs;
        // Stops at the first wrong status, since one mistake would likely repeat for each of the
        // remaining limits.
        ASSERT_EQ(result.Status, ProjectStatus::OutputIncomplete) << fault.Describe();
        // Writing past the size limit gives EFBIG, and the failing close gives EIO, so the error
        // must be passed on from the step that failed.
        EXPECT_EQ(result.SystemError, fault.FailCloses ? EIO : EFBIG) << fault.Describe();
    }
    // A limit of exactly the file's size must not count as a fault. It also shows that the failed
    // runs before it left nothing that spoils a later write to the same path.
    const ConfigurationResult full = UnderFault(OutputFault{normal.size(), false}, [this] { return WriteNative(); });
    EXPECT_TRUE(full.Succeeded());
    EXPECT_EQ(TestSupport::ReadFileBytes(m_output), normal);
    // The added one is the write at the exact limit, made outside the loop.
    std::printf("[  sweep   ] native write: %zu bytes, %zu runs\n", normal.size(), runs + 1);
}

TEST_F(LibraryWriteFaults, CInterfaceReportsEveryCutAndFailedCloseAsIncomplete)
{
    ASSERT_EQ(WriteThroughCapi().second.status, TANDREL_PROJECT_WRITTEN);
    const std::string normal = TestSupport::ReadFileBytes(m_output);
    std::size_t runs = 0;
    for (const OutputFault& fault : FaultsBelow(normal.size())) {
        const auto [status, result] = UnderFault(fault, [this] { return WriteThroughCapi(); });
        ++runs;
        // The call itself still returns TANDREL_OK when a file is cut short; the failure shows in
        // the project's status and in the count of projects written.
        ASSERT_EQ(status, TANDREL_OK) << fault.Describe();
        ASSERT_EQ(result.status, TANDREL_PROJECT_OUTPUT_INCOMPLETE) << fault.Describe();
        EXPECT_EQ(result.projects_written, 0u);
    }
    EXPECT_EQ(UnderFault(OutputFault{normal.size(), false}, [this] { return WriteThroughCapi(); }).second.status,
              TANDREL_PROJECT_WRITTEN);
    EXPECT_EQ(TestSupport::ReadFileBytes(m_output), normal);
    std::printf("[  sweep   ] C interface write: %zu bytes, %zu runs\n", normal.size(), runs + 1);
}

// Takes `room` code units, then refuses more; its flush fails when asked.
class FailingStreamBuf final : public WideStreamBuf {
public:
    FailingStreamBuf(std::size_t room, bool failFlush) : m_room(room), m_failFlush(failFlush) {}
    const WideString& Taken() const noexcept { return m_taken; }

protected:
    std::streamsize xsputn(const WideChar* text, std::streamsize count) override
    {
        // m_taken never grows past m_room, so the subtraction cannot wrap. With room for 5 and 3
        // already taken, a call with 4 units takes 2 and returns 2, and the short count tells the
        // stream that the write failed.
        const auto taken = std::min(static_cast<std::size_t>(count), m_room - m_taken.size());
        m_taken.append(text, taken);
        return static_cast<std::streamsize>(taken);
    }
    int_type overflow(int_type unit) override
    {
        // An end-of-file argument carries no character to store, so it is answered with a value
        // that does not mean failure.
        if (traits_type::eq_int_type(unit, traits_type::eof())) {
            return traits_type::not_eof(unit);
        }
        const WideChar c = traits_type::to_char_type(unit);
        // Single characters go through the same limit as blocks, so both ways of writing share one
        // count.
        return xsputn(&c, 1) == 1 ? unit : traits_type::eof();
    }
    // A result of -1 makes the stream's flush set its error state.
    int sync() override { return m_failFlush ? -1 : 0; }

private:
    std::size_t m_room;
    bool m_failFlush;
    WideString m_taken;
};

TEST(StreamWriteFaults, EveryStreamThatStopsTakingTextOrCannotFlushMakesWriteFalse)
{
    const WideString text = ExampleText(PumpHousing());
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream input(&buffer);
    CKivoProjectSettings tree;
    // The tree is read once and then written many times, so each write below starts from the same
    // content.
    tree.Read(input);

    FailingStreamBuf unlimited(SIZE_MAX, false);
    WideOStream whole(&unlimited);
    ASSERT_TRUE(tree.Write(whole));
    // Copied from a stream without a practical limit, this is the full text that the shorter runs
    // are measured against.
    const WideString normal = unlimited.Taken();
    for (std::size_t room = 0; room < normal.size(); ++room) {
        FailingStreamBuf failing(room, false);
        WideOStream stream(&failing);
        ASSERT_FALSE(tree.Write(stream)) << "room for " << room << " units";
        // Besides returning false, the write must have delivered exactly the first units: room for
        // 3 means the first 3 of the normal text, with none skipped or out of order.
        EXPECT_EQ(failing.Taken(), normal.substr(0, room));
    }
    // This buffer accepts all the text, so a false result can come only from the failed flush.
    FailingStreamBuf noFlush(SIZE_MAX, true);
    WideOStream unflushed(&noFlush);
    EXPECT_FALSE(tree.Write(unflushed));
    // Room for exactly the whole text is the smallest that must succeed, one unit more than the
    // last failing run of the loop.
    FailingStreamBuf exact(normal.size(), false);
    WideOStream fits(&exact);
    EXPECT_TRUE(tree.Write(fits));
    // The loop makes one run per unit; the failed flush and the exact fit add two.
    std::printf("[  sweep   ] Write(stream): %zu units, %zu runs\n", normal.size(), normal.size() + 2);
}

} // namespace
