// Times the settings reader and writer against pugixml on the same generated
// documents and prints medians, ratios and the tree's memory.

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "DocumentGenerator.h"

#include "config/HostTextBuffer.h"

#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace TandrelBench;

namespace {

// ReadBar and WriteBar limit the ratio of our median to pugixml's, while ReleaseBarMs is plain
// milliseconds. MeasureDocument prints the limits as literal text ("bar <= 1.5x", "bar <= 2 ms"),
// so a value changed here has to be changed there too.
constexpr double ReadBar = 1.5;
constexpr double ReleaseBarMs = 2.0;
constexpr double WriteBar = 1.5;
// The bars are judged on this document.
constexpr std::size_t BarSizeMb = 10;

// Used when the command line sets no run count. A document of 10 MB gets 15 runs, or 3 when quick,
// and one of 40 MB gets 5. The counts are odd, so each median has a single middle sample.
int DefaultRuns(std::size_t sizeMb, bool quick)
{
    if (quick) {
        return sizeMb <= 1 ? 7 : 3;
    }
    return sizeMb <= 1 ? 31 : sizeMb <= 10 ? 15 : 5;
}

// The fresh tree is made and destroyed outside the timed part, as pugixml's
// document is.
double TimeRead(const GeneratedDocument& document)
{
    CKivoProjectSettings tree;
    return SecondsOf([&] { ReadSettingsText(document.Utf16, tree); });
}

// A host that hands over its text a block at a time, as the tool's decoder
// and the managed hosts do.
class HostText final : public Tessaly::CorvaneUtils::INativeStreamReader {
public:
    explicit HostText(const WideString& text) : m_text(text) {}
    bool EndOfStream() const override { return m_position >= m_text.size(); }
    WideChar ReadNext() const override { return m_text[m_position++]; }
    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        const std::size_t count = std::min(capacity, m_text.size() - m_position);
        std::memcpy(buffer, m_text.data() + m_position, count * sizeof(WideChar));
        m_position += count;
        ended = m_position >= m_text.size();
        return count;
    }

private:
    const WideString& m_text;
    mutable std::size_t m_position = 0;
};

// The text pulled from a host as the pipeline reads it: a block at a time,
// the tree copying what it keeps.
void ReadFromBlocks(const GeneratedDocument& document, CKivoProjectSettings& tree)
{
    const HostText host(document.Utf16);
    Tessaly::CorvaneUtils::NativeTandrelXmlConfig::HostTextBuffer blocks(host, "C");
    WideIStream stream(&blocks);
    tree.Read(stream);
}

// The pipeline's road; copying the text into the blocks is timed too, as
// pugixml's load_buffer copies its buffer.
double TimeReadBlocks(const GeneratedDocument& document)
{
    CKivoProjectSettings tree;
    // The timed part takes in allocating the block, copying the text, reading it, and destroying
    // the buffer and the stream when ReadFromBlocks returns.
    return SecondsOf([&] { ReadFromBlocks(document, tree); });
}

// Destroying a tree read on the pipeline's road.
double TimeRelease(const GeneratedDocument& document)
{
    // The tree is on the heap so that reset() can run its destructor alone inside the timed part;
    // reading it happens before the clock starts.
    auto tree = std::make_unique<CKivoProjectSettings>();
    ReadFromBlocks(document, *tree);
    return SecondsOf([&] { tree.reset(); });
}

double TimeWrite(const CKivoProjectSettings& tree, const WideString& path)
{
    // The result is carried out of the lambda so that the test and the throw stay untimed. A
    // failed write ends the whole bench through the handler in main, with exit status 1.
    bool written = false;
    const double seconds = SecondsOf([&] { written = tree.Write(path); });
    if (!written) {
        throw std::runtime_error("cannot write the settings file");
    }
    return seconds;
}

// Measures one document; false when the generator and the writer disagree,
// which would make the figures meaningless.
bool MeasureDocument(std::size_t sizeMb, int runs, const TempFolder& folder)
{
    const GeneratedDocument document = GenerateDocument(ShapeForSize(sizeMb * 1024 * 1024));
    const double utf8Bytes = static_cast<double>(document.Utf8.size());
    std::printf("\n== %zu MB document: %.2f MB UTF-8, %zu BCs, %zu Excel parameters, %zu goals, %zu numeric words; "
                "median of %d runs\n",
                sizeMb, Megabytes(utf8Bytes), document.Shape.BoundaryConditions, document.Shape.ExcelParameters,
                document.Shape.Goals, document.NumericWords, runs);

    // Memory on a run of its own, so counting costs the timings nothing.
    auto tree = std::make_unique<CKivoProjectSettings>();
    long long treePeak = 0;
    long long treeHeld = 0;
    std::size_t allocations = 0;
    std::size_t releases = 0;
    {
        AllocationScope scope;
        ReadSettingsText(document.Utf16, *tree);
        treePeak = scope.PeakBytes();
        treeHeld = scope.NetBytes();
        allocations = scope.Allocations();
        releases = scope.Releases();
    }
    const std::string ours = folder.Path("ours.xml").string();
    const std::string theirs = folder.Path("pugixml.xml").string();
    const WideString oursWide = WidePath(ours);
    if (CountChildren(*tree, TANDREL_TEXT("Features_BC"), TANDREL_TEXT("BC")) != document.Shape.BoundaryConditions ||
        !tree->Write(oursWide) || ReadFileBytes(ours) != document.Utf8) {
        std::printf("   reading and writing the document does not give its bytes back; no figures\n");
        return false;
    }
    const long long pugiBytes = PugiParsePeakBytes(document.Utf8);

    // Each run times the four steps in turn, so a busy machine slows both
    // libraries alike and the ratios stay meaningful.
    pugi::xml_document loaded;
    LoadPugiDocument(loaded, document.Utf8);
    std::vector<double> read, readBlocks, release, write, parse, save;
    for (int run = 0; run < runs; ++run) {
        read.push_back(TimeRead(document));
        readBlocks.push_back(TimeReadBlocks(document));
        release.push_back(TimeRelease(document));
        parse.push_back(TimePugiParse(document.Utf8));
        write.push_back(TimeWrite(*tree, oursWide));
        save.push_back(TimePugiSave(loaded, theirs));
    }
    const double readSeconds = Median(read);
    const double parseSeconds = Median(parse);
    const double writeSeconds = Median(write);
    const double saveSeconds = Median(save);

    const double blocksSeconds = Median(readBlocks);
    const double releaseMs = Milliseconds(Median(release));
    const double readRatio = blocksSeconds / parseSeconds;
    const double copyingRatio = readSeconds / parseSeconds;
    const double writeRatio = writeSeconds / saveSeconds;
    const bool judged = sizeMb == BarSizeMb;
    std::printf("   Read  (UTF-16 pulled from a host in blocks -> tree) %8.2f ms   pugixml parse %8.2f ms   Read/parse "
                "%5.2fx%s%s\n",
                Milliseconds(blocksSeconds), Milliseconds(parseSeconds), readRatio, judged ? "   bar <= 1.5x: " : "",
                judged ? Verdict(readRatio, ReadBar).c_str() : "");
    std::printf("   Read  (UTF-16 in memory through wmembuf, texts copied) %8.2f ms   Read/parse %5.2fx\n",
                Milliseconds(readSeconds), copyingRatio);
    std::printf("   release of the tree %6.2f ms%s%s\n", releaseMs, judged ? "   bar <= 2 ms: " : "",
                judged ? Verdict(releaseMs, ReleaseBarMs).c_str() : "");
    std::printf(
        "   Write (tree -> file)                         %8.2f ms   pugixml save  %8.2f ms   Write/save %5.2fx%s%s\n",
        Milliseconds(writeSeconds), Milliseconds(saveSeconds), writeRatio, judged ? "   bar <= 1.5x: " : "",
        judged ? Verdict(writeRatio, WriteBar).c_str() : "");
    std::printf("   throughput in MB of UTF-8 per second: Read %.0f, parse %.0f, Write %.0f, save %.0f\n",
                Megabytes(utf8Bytes) / readSeconds, Megabytes(utf8Bytes) / parseSeconds,
                Megabytes(utf8Bytes) / writeSeconds, Megabytes(utf8Bytes) / saveSeconds);
    std::printf("   tree memory: peak %.1f MB during Read (%.2fx UTF-8), %.1f MB held after (%.2fx); "
                "pugixml document %.1f MB (%.2fx)\n",
                Mb(treePeak), PerUtf8Byte(treePeak, utf8Bytes), Mb(treeHeld), PerUtf8Byte(treeHeld, utf8Bytes),
                Mb(pugiBytes), PerUtf8Byte(pugiBytes, utf8Bytes));
    std::printf("   Read allocates %zu blocks (%.1f per KB of UTF-8), %zu of them released before it returns\n",
                allocations, static_cast<double>(allocations) * 1024.0 / utf8Bytes, releases);
    return true;
}

// Only one step, many times, for a profiler (perf, callgrind); the read on
// the pipeline's road.
void ProfileStep(const std::string& step, std::size_t sizeMb, int runs, const TempFolder& folder)
{
    const GeneratedDocument document = GenerateDocument(ShapeForSize(sizeMb * 1024 * 1024));
    CKivoProjectSettings tree;
    ReadSettingsText(document.Utf16, tree);
    const WideString path = WidePath(folder.Path("ours.xml").string());
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        samples.push_back(step == "read" ? TimeReadBlocks(document) : TimeWrite(tree, path));
    }
    std::printf("%s of the %zu MB document: median %.2f ms over %d runs\n", step.c_str(), sizeMb,
                Milliseconds(Median(samples)), runs);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // pugixml's allocation functions may be changed only while no document holds memory from
        // the old ones, so this call stays ahead of the first pugi::xml_document.
        CountPugixmlAllocations();
        const BenchOptions options = ParseOptions(argc, argv, {1, 10, 40}, {"read", "write"});
        const TempFolder folder;
        bool consistent = true;
        if (options.Profile.empty()) {
            // PUGIXML_VERSION packs the version into one number: 1140 gives 1140 / 1000 = 1 and
            // 1140 % 1000 / 10 = 14, printed as 1.14.
            std::printf("settings_bench: CKivoProjectSettings Read/Write against pugixml %d.%d load_buffer/save_file "
                        "(default options) on the same document, in one process\n",
                        PUGIXML_VERSION / 1000, PUGIXML_VERSION % 1000 / 10);
        }
        for (const std::size_t sizeMb : options.SizesMb) {
            // Of the sizes 1, 10 and 40 a quick run takes 1 and 10. The skip also holds when
            // profiling.
            if (options.Quick && sizeMb > BarSizeMb) {
                continue;
            }
            const int runs = options.Runs > 0 ? options.Runs : DefaultRuns(sizeMb, options.Quick);
            if (!options.Profile.empty()) {
                ProfileStep(options.Profile, sizeMb, runs, folder);
                continue;
            }
            // The call stands left of && on purpose: the other way round, one document that
            // disagrees would keep all later ones from being measured.
            consistent = MeasureDocument(sizeMb, runs, folder) && consistent;
        }
        return consistent ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "settings_bench: %s\n", error.what());
        return 1;
    }
}
