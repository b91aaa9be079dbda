// Times the configuration pipeline for one transient project against
// pugixml's parse and save of the same document, measures its peak memory,
// and times the averaging step alone at two sizes to show how it scales.

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "DocumentGenerator.h"

#include "config/ConfigurationSteps.h"
#include "config/HostTextBuffer.h"
#include "platform/TextBlockBuffer.h"
#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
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
namespace Config = Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
namespace Check = Tessaly::CorvaneUtils::Check;

namespace {

// Upper limits for the ratios passed to Verdict. The result lines spell most of them out again as
// literal text ("bar <= 2x", "bar <= 12x"), so a changed constant needs its format string changed
// too.
constexpr double PipelineBar = 2.0;
constexpr double MemoryBar = 12.0;
// The large run couples ten times as many conditions as the small one (50,000 / 5,000), so linear
// growth gives 10x and this bar leaves a tenth on top.
constexpr double ScalingBar = 11.0;
constexpr double CheckBar = 1.0;
constexpr std::size_t PipelineSizeMb = 10;
constexpr std::size_t SmallCoupled = 5000;
// Below 65,536, so the node numbers that HalfTheBoundaryConditions hands out do not repeat at this
// size.
constexpr std::size_t LargeCoupled = 50000;

// The host's text in memory. Delivering unit by unit is what the host's
// stream reader does; a host that crosses a costly boundary delivers blocks.
class MemoryStreamReader final : public Tessaly::CorvaneUtils::INativeStreamReader {
public:
    // Keeps a reference to the text, not a copy, so the generated document must outlive the reader
    // and the project that holds it.
    MemoryStreamReader(const WideString& text, bool blocks) : m_text(text), m_blocks(blocks) {}

    bool EndOfStream() const override { return m_position == m_text.size(); }
    // Has no bounds check: the caller must see EndOfStream() return false first. The position only
    // moves forward, so a reader serves one pass and each run needs a new one.
    WideChar ReadNext() const override { return m_text[m_position++]; }
    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        // In unit-by-unit mode the call goes to the interface's own ReadBlock, so the bulk copy
        // below is not used.
        if (!m_blocks) {
            return INativeStreamReader::ReadBlock(buffer, capacity, ended);
        }
        // With 10 units of text and a capacity of 4, successive calls give 4, 4 and 2 units. The
        // third call also sets `ended`, so the end is reported together with the last units; a
        // further call would give 0 and `ended` again.
        const std::size_t count = std::min(capacity, m_text.size() - m_position);
        std::memcpy(buffer, m_text.data() + m_position, count * sizeof(WideChar));
        m_position += count;
        ended = m_position == m_text.size();
        return count;
    }

private:
    const WideString& m_text;
    const bool m_blocks;
    // Mutable because the interface's read methods are const and still have to advance.
    mutable std::size_t m_position = 0;
};

// Every second boundary condition is coupled, each to its own network node.
std::shared_ptr<Config::NativeNodeMap> HalfTheBoundaryConditions(const GeneratedDocument& document)
{
    auto nodeMap = std::make_shared<Config::NativeNodeMap>();
    // Starts at index 0, so an odd count rounds up: five GUIDs give three entries, from indexes 0,
    // 2 and 4.
    for (std::size_t i = 0; i < document.BcGuids.size(); i += 2) {
        // Halving the index makes the node numbers consecutive (0, 2, 4 become 0, 1, 2). The
        // remainder keeps them within 16 bits, so past 65,536 coupled conditions they start again
        // at 0.
        nodeMap->emplace(document.BcGuids[i], static_cast<unsigned short>(i / 2 % 65536));
    }
    return nodeMap;
}

// Builds a project with an unread reader over the shared text. The node map is shared by pointer
// between all projects, and `blocks` selects how the reader delivers.
std::shared_ptr<Config::NativeCorvaneProject> TransientProject(const GeneratedDocument& document,
                                                               const std::shared_ptr<Config::NativeNodeMap>& nodeMap,
                                                               const std::string& path, bool blocks)
{
    auto project = std::make_shared<Config::NativeCorvaneProject>();
    project->XmlConfigPath = WidePath(path);
    project->NodeMap = nodeMap;
    project->ProjectConfig = std::make_shared<MemoryStreamReader>(document.Utf16, blocks);
    project->OptionalTransientData = std::make_shared<Config::NativeTransientData>();
    project->OptionalTransientData->TimeStep = 0.01;
    project->OptionalTransientData->Duration = 3600.0;
    return project;
}

// One run of the entry; the project (and its fresh reader) is made outside.
double TimePipeline(const GeneratedDocument& document, const std::shared_ptr<Config::NativeNodeMap>& nodeMap,
                    const std::string& path, bool blocks)
{
    auto project = TransientProject(document, nodeMap, path, blocks);
    Config::ConfigurationResult result;
    // The result is declared outside the lambda so that it can be tested after the clock has
    // stopped. `project` still holds its pointer then, so releasing the project is not part of the
    // time.
    const double seconds = SecondsOf([&] { result = Config::WriteTandrelXmlConfigFilesWithResult({project}); });
    if (!result.Succeeded()) {
        throw std::runtime_error(std::string("the pipeline failed: ") + Config::Describe(result.Status));
    }
    return seconds;
}

// The check of the same project, alone (writes nothing) or riding along the
// write.
double TimeCheck(const GeneratedDocument& document, const std::shared_ptr<Config::NativeNodeMap>& nodeMap,
                 const std::string& path, bool alongTheWrite)
{
    // Uses the block reader, so these times are to be compared with the block-delivering pipeline,
    // as MeasurePipeline does.
    auto project = TransientProject(document, nodeMap, path, true);
    std::vector<Check::ProjectCheck> checks;
    Config::ConfigurationResult result;
    const double seconds = SecondsOf([&] {
        if (alongTheWrite) {
            result = Check::WriteAndCheckProjects({project}, checks);
        } else {
            // No write result comes back on this path. `result` keeps its default value, which
            // Succeeded() has to accept for the test below to pass.
            checks = Check::CheckProjects({project});
        }
    });
    // One project goes in, so exactly one check must come out. What the check found is not looked
    // at here.
    if (checks.size() != 1 || !result.Succeeded()) {
        throw std::runtime_error("the check did not run");
    }
    return seconds;
}

// The pipeline's steps one by one, to show where its time goes.
struct StepTimes {
    // These five are in seconds, the two memory fields below in megabytes. All are double because
    // MeasurePipeline picks them through one pointer-to-member type.
    double Drain = 0;
    double Read = 0;
    double Adjust = 0;
    double Write = 0;
    double Release = 0;
    // The tree's memory (its arena) after the
    // read and after the adjust step: what the step adds to the peak.
    double ReadMb = 0;
    double AdjustedMb = 0;
};

// Runs the steps by hand on one tree: read, adjust, write, release. Each works on what the one
// before left behind, so their order is fixed; only the drain stands apart, with a project of its
// own.
StepTimes TimeSteps(const GeneratedDocument& document, const std::shared_ptr<Config::NativeNodeMap>& nodeMap,
                    const std::string& path)
{
    StepTimes times;
    {
        // Draining alone, for comparison: the pipeline's read pulls the text
        // itself, a block at a time.
        auto drained = TransientProject(document, nodeMap, path, false);
        Tessaly::CorvaneUtils::TextBlockBuffer text;
        // Draining uses up the reader, which is why a second project is made for the real read
        // below.
        times.Drain = SecondsOf([&] { Config::DrainTextBlocks(*drained->ProjectConfig, text); });
    }
    auto project = TransientProject(document, nodeMap, path, false);
    Config::HostTextBuffer text(*project->ProjectConfig, "C");
    // The stream works on the buffer by pointer, so `text` has to be declared before it and
    // outlive it.
    WideIStream stream(&text);
    CKivoProjectSettings settings;
    // The text is pulled from the host's reader during this call, so its delivery counts as
    // reading time.
    times.Read = SecondsOf([&] { settings = Config::ReadProjectSettings(stream, project->OptionalTransientData); });
    times.ReadMb = Mb(static_cast<long long>(settings.MemoryBytes()));
    // Written is also the value that the adjust step returns on success, as the test after the
    // write shows.
    Config::ProjectStatus adjusted = Config::ProjectStatus::Written;
    times.Adjust = SecondsOf([&] { adjusted = Config::AdjustProjectSettings(*project, settings); });
    times.AdjustedMb = Mb(static_cast<long long>(settings.MemoryBytes()));
    bool written = false;
    times.Write = SecondsOf([&] { written = settings.Write(project->XmlConfigPath); });
    // Tested once both steps have run, so the write is attempted even after a failed adjustment,
    // and the throw then discards all the times.
    if (adjusted != Config::ProjectStatus::Written || !written) {
        throw std::runtime_error("a step of the pipeline failed");
    }
    // Cleared explicitly to get a time for it; left to the destructor, the release would fall
    // outside every measurement.
    times.Release = SecondsOf([&] { settings.Clear(); });
    return times;
}

// Widens each byte to one unit, which is right only for ASCII text such as the generator writes.
CKivoProjectSettings ReadFile(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    CKivoProjectSettings tree;
    ReadSettingsText(WideString(bytes.begin(), bytes.end()), tree);
    return tree;
}

void MeasurePipeline(int runs, const TempFolder& folder)
{
    const GeneratedDocument document = GenerateDocument(ShapeForSize(PipelineSizeMb * 1024 * 1024));
    const double utf8Bytes = static_cast<double>(document.Utf8.size());
    const auto nodeMap = HalfTheBoundaryConditions(document);
    const std::string ours = folder.Path("project.xml").string();
    const std::string theirs = folder.Path("pugixml.xml").string();
    std::printf("\n== Whole pipeline, one transient project: %zu MB document (%.2f MB UTF-8, %zu BCs, %zu in the "
                "node map); median of %d runs\n",
                PipelineSizeMb, Megabytes(utf8Bytes), document.BcGuids.size(), nodeMap->size(), runs);

    // Memory on a run of its own; the host's text exists before and after.
    long long peak = 0;
    {
        auto project = TransientProject(document, nodeMap, ours, false);
        // Opened after the project is made, so the peak covers what the pipeline itself allocates
        // and not the project or the host's text.
        AllocationScope scope;
        // The result is not tested here; reading the output file back below shows whether the run
        // worked.
        Config::WriteTandrelXmlConfigFilesWithResult({project});
        peak = scope.PeakBytes();
    }
    const CKivoProjectSettings written = ReadFile(ours);
    // Coupled conditions must have left "Features_BC" and become averaging nodes. With 100
    // conditions, 50 nodes and 50 remaining conditions are expected. Only the counts are compared,
    // not the contents.
    if (CountChildren(written, TANDREL_TEXT("TS_Averaging_Nodes"), TANDREL_TEXT("TS_Averaging_Node")) !=
            nodeMap->size() ||
        CountChildren(written, TANDREL_TEXT("Features_BC"), TANDREL_TEXT("BC")) !=
            document.BcGuids.size() - nodeMap->size()) {
        throw std::runtime_error("the written configuration does not hold the expected averaging nodes");
    }

    // Loaded once, outside the clock, and saved in every round; the parse runs take the UTF-8 text
    // instead.
    pugi::xml_document loaded;
    LoadPugiDocument(loaded, document.Utf8);
    std::vector<double> unitByUnit, blocks, parse, save, checkAlone, checkAlong;
    // Each round takes one sample of every variant, so a slow drift of the machine touches them
    // all alike instead of favouring one.
    for (int run = 0; run < runs; ++run) {
        unitByUnit.push_back(TimePipeline(document, nodeMap, ours, false));
        blocks.push_back(TimePipeline(document, nodeMap, ours, true));
        checkAlone.push_back(TimeCheck(document, nodeMap, ours, false));
        checkAlong.push_back(TimeCheck(document, nodeMap, ours, true));
        parse.push_back(TimePugiParse(document.Utf8));
        save.push_back(TimePugiSave(loaded, theirs));
    }
    std::vector<StepTimes> steps;
    // A loop of its own, apart from the whole-pipeline samples, so the step figures need not add
    // up to the pipeline's time.
    for (int run = 0; run < runs; ++run) {
        steps.push_back(TimeSteps(document, nodeMap, ours));
    }
    // Takes the median of one field across the runs. Each field is treated separately, so two
    // medians may come from different runs.
    const auto medianOf = [&steps](double StepTimes::*field) {
        std::vector<double> samples;
        for (const StepTimes& step : steps) {
            samples.push_back(step.*field);
        }
        return Median(samples);
    };

    // A sum of two medians, not the median of sums. With a parse of 20 ms and a save of 30 ms the
    // anchor is 50 ms, and a pipeline of 80 ms gives 1.6x, within the bar of 2.
    const double anchor = Median(parse) + Median(save);
    const double pipeline = Median(unitByUnit);
    const double ratio = pipeline / anchor;
    const double blockPipeline = Median(blocks);
    std::printf("   pipeline (reader delivers unit by unit) %8.2f ms   pugixml parse + save %8.2f ms (%.2f + %.2f)   "
                "ratio %5.2fx   bar <= 2x: %s\n",
                Milliseconds(pipeline), Milliseconds(anchor), Milliseconds(Median(parse)), Milliseconds(Median(save)),
                ratio, Verdict(ratio, PipelineBar).c_str());
    std::printf("   pipeline (reader delivers blocks)       %8.2f ms   ratio %5.2fx\n", Milliseconds(blockPipeline),
                blockPipeline / anchor);
    // Both sides use the block reader, so the ratio compares the work and not the way the text is
    // delivered.
    const double checkRatio = Median(checkAlone) / blockPipeline;
    std::printf("   check of the project %8.2f ms = %.2fx the write   bar <= 1.0x: %s;   write with the check along "
                "%8.2f ms = %.2fx the write\n",
                Milliseconds(Median(checkAlone)), checkRatio, Verdict(checkRatio, CheckBar).c_str(),
                Milliseconds(Median(checkAlong)), Median(checkAlong) / blockPipeline);
    std::printf("   steps: drain alone (not on the road) %.2f ms, read pulling the text, with Excel substitution %.2f "
                "ms, adjust (averaging + time limit) "
                "%.2f ms, write %.2f ms, release of the tree %.2f ms\n",
                Milliseconds(medianOf(&StepTimes::Drain)), Milliseconds(medianOf(&StepTimes::Read)),
                Milliseconds(medianOf(&StepTimes::Adjust)), Milliseconds(medianOf(&StepTimes::Write)),
                Milliseconds(medianOf(&StepTimes::Release)));
    std::printf("   the tree's memory: %.1f MB after the read, %.1f MB after the adjust step (the boundary conditions "
                "it removes stay where they were read; nothing is copied)\n",
                medianOf(&StepTimes::ReadMb), medianOf(&StepTimes::AdjustedMb));
    // Measured against the UTF-8 size although the host's text is UTF-16: a peak of 95 MB for a 10
    // MB document is 9.5x.
    const double memoryRatio = PerUtf8Byte(peak, utf8Bytes);
    std::printf("   peak memory of the pipeline %.1f MB = %.2fx the UTF-8 size   bar <= 12x: %s\n", Mb(peak),
                memoryRatio, Verdict(memoryRatio, MemoryBar).c_str());
}

// A document of 2 * coupled BCs and little else; every second one coupled.
double AveragingSecondsPerRun(std::size_t coupled, int runs)
{
    DocumentShape shape;
    // Twice the count, so taking every second condition gives exactly `coupled` entries: 10,000
    // conditions give 5,000. Neither a target size nor mesh words are set, which keeps other
    // content small.
    shape.BoundaryConditions = 2 * coupled;
    shape.ExcelParameters = 8;
    shape.Goals = 8;
    const GeneratedDocument document = GenerateDocument(shape);
    const auto nodeMap = HalfTheBoundaryConditions(document);
    CKivoProjectSettings read;
    ReadSettingsText(document.Utf16, read);
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        // The step changes the tree, so each run gets a fresh copy of the one parsed above.
        // Copying and destroying it stay outside the clock.
        CKivoProjectSettings tree(read);
        Config::ProjectStatus status = Config::ProjectStatus::Written;
        samples.push_back(SecondsOf([&] { status = Config::CreateAveragingNodes(tree, *nodeMap); }));
        if (status != Config::ProjectStatus::Written ||
            CountChildren(tree, TANDREL_TEXT("TS_Averaging_Nodes"), TANDREL_TEXT("TS_Averaging_Node")) != coupled) {
            throw std::runtime_error("the averaging step did not couple every mapped boundary condition");
        }
    }
    return Median(samples);
}

void MeasureAveraging(int runs)
{
    std::printf("\n== Averaging step alone (CreateAveragingNodes), documents with twice as many BCs as coupled; "
                "median of %d runs\n",
                runs);
    const double small = AveragingSecondsPerRun(SmallCoupled, runs);
    const double large = AveragingSecondsPerRun(LargeCoupled, runs);
    // Seconds times a million over the count: 10 ms for 5,000 conditions is 2 us each. Equal
    // figures on this line and the next mean linear growth.
    std::printf("   %zu coupled BCs %8.2f ms (%.2f us per coupled BC)\n", SmallCoupled, Milliseconds(small),
                small * 1e6 / static_cast<double>(SmallCoupled));
    std::printf("   %zu coupled BCs %8.2f ms (%.2f us per coupled BC)\n", LargeCoupled, Milliseconds(large),
                large * 1e6 / static_cast<double>(LargeCoupled));
    // For example, 4 ms and 42 ms give 10.5x, which meets the bar; quadratic growth would come out
    // near 100x.
    const double ratio = large / small;
    std::printf("   %zuk over %zuk: %.2fx (linear would be %.0fx)   bar <= 11x: %s\n", LargeCoupled / 1000,
                SmallCoupled / 1000, ratio, static_cast<double>(LargeCoupled) / SmallCoupled,
                Verdict(ratio, ScalingBar).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Must stay ahead of all other work: pugixml has to release a block through the same pair
        // of functions that allocated it.
        CountPugixmlAllocations();
        // The step names listed here must match the strings compared below.
        const BenchOptions options = ParseOptions(argc, argv, {PipelineSizeMb}, {"pipeline", "averaging"});
        const TempFolder folder;
        // An explicit --runs wins over --quick. Both defaults are odd, so there is a middle
        // sample.
        const int runs = options.Runs > 0 ? options.Runs : options.Quick ? 3 : 9;
        // Runs only the unit-by-unit pipeline, without the memory run, the checks or pugixml, so
        // that a profile is not mixed with them. Generating the document still shows up in it.
        if (options.Profile == "pipeline") {
            const GeneratedDocument document = GenerateDocument(ShapeForSize(PipelineSizeMb * 1024 * 1024));
            const auto nodeMap = HalfTheBoundaryConditions(document);
            std::vector<double> samples;
            for (int run = 0; run < runs; ++run) {
                samples.push_back(TimePipeline(document, nodeMap, folder.Path("project.xml").string(), false));
            }
            std::printf("pipeline: median %.2f ms over %d runs\n", Milliseconds(Median(samples)), runs);
            return 0;
        }
        if (options.Profile == "averaging") {
            std::printf("averaging, %zu coupled: median %.2f ms over %d runs\n", LargeCoupled,
                        Milliseconds(AveragingSecondsPerRun(LargeCoupled, runs)), runs);
            return 0;
        }
        // The version macro holds the major number in its thousands and the minor number in the
        // next two digits; the last digit is dropped.
        std::printf("pipeline_bench: WriteTandrelXmlConfigFiles for one transient project against pugixml %d.%d "
                    "parse + save of the same document, in one process\n",
                    PUGIXML_VERSION / 1000, PUGIXML_VERSION % 1000 / 10);
        MeasurePipeline(runs, folder);
        MeasureAveraging(runs);
        // A missed bar is only printed and does not change the exit code.
        return 0;
    } catch (const std::exception& error) {
        // A failed step or an unexpected output throws and ends here, so the measurements after it
        // are not run.
        std::fprintf(stderr, "pipeline_bench: %s\n", error.what());
        return 1;
    }
}
