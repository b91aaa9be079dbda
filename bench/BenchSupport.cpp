/*
 * Gives the benchmarks their statistics over timing samples, loading of settings trees from
 * memory, the pugixml runs that serve as the yardstick, and command-line parsing. The pugixml
 * timings keep the making of the document outside the clock and turn a failed parse or save into
 * std::runtime_error, so a failed run never yields a number.
 */
#include "BenchSupport.h"

#include "AllocationCounter.h"

#include "platform/wmembuf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace TandrelBench {

// Sorts its own copy, so the caller's sample order survives. An even count averages the middle
// two: {10, 1, 3, 2} sorts to 1, 2, 3, 10, middle is 2, and the result is (2 + 3) / 2 = 2.5. No
// samples give 0.
double Median(std::vector<double> samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
}

std::string RatioAndSpread(const std::vector<double>& ratios)
{
    if (ratios.empty()) {
        return "-";
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx (%.2f-%.2f)", Median(ratios), *low, *high);
    return text;
}

void ReadSettingsText(const WideString& text, CKivoProjectSettings& tree)
{
    Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    tree.Read(stream);
}

std::size_t CountChildren(const CKivoProjectSettings& tree, const WideChar* outer, const WideChar* inner)
{
    CKivoProjectSettings node;
    std::vector<CKivoProjectSettings> list;
    // A failed lookup at either level reads as 0 children, so callers need only compare numbers.
    if (!tree.GetChild(outer, node) || !node.GetChildren(inner, list)) {
        return 0;
    }
    return list.size();
}

void LoadPugiDocument(pugi::xml_document& document, const std::string& utf8)
{
    const pugi::xml_parse_result result = document.load_buffer(utf8.data(), utf8.size());
    if (!result) {
        throw std::runtime_error(std::string("pugixml cannot parse the document: ") + result.description());
    }
}

double TimePugiParse(const std::string& utf8)
{
    pugi::xml_document document;
    return SecondsOf([&] { LoadPugiDocument(document, utf8); });
}

double TimePugiSave(const pugi::xml_document& document, const std::string& path)
{
    bool saved = false;
    const double seconds = SecondsOf([&] { saved = document.save_file(path.c_str()); });
    if (!saved) {
        throw std::runtime_error("pugixml cannot save " + path);
    }
    return seconds;
}

long long PugiParsePeakBytes(const std::string& utf8)
{
    // The document comes before the scope, so making it is not counted, and it is destroyed after
    // the scope has ended, so its release is not counted either. The result stays 0 unless
    // CountPugixmlAllocations has run.
    pugi::xml_document document;
    AllocationScope scope;
    LoadPugiDocument(document, utf8);
    return scope.PugiPeakBytes();
}

BenchOptions ParseOptions(int argc, char** argv, const std::vector<std::size_t>& defaultSizesMb,
                          const std::vector<std::string>& profileSteps)
{
    std::string steps;
    for (const std::string& step : profileSteps) {
        // "pipeline" and "averaging" become "pipeline|averaging" for the usage line.
        steps += (steps.empty() ? "" : "|") + step;
    }
    BenchOptions options;
    options.SizesMb = defaultSizesMb;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick") {
            options.Quick = true;
        } else if (argument.rfind("--sizes=", 0) == 0) {
            // Given sizes replace the defaults instead of adding to them. An item that is not a
            // number makes std::stoul throw, which reaches the caller rather than the usage line.
            options.SizesMb.clear();
            std::istringstream list(argument.substr(8));
            std::string item;
            while (std::getline(list, item, ',')) {
                options.SizesMb.push_back(static_cast<std::size_t>(std::stoul(item)));
            }
        } else if (argument.rfind("--runs=", 0) == 0) {
            // At least 1, because 0 in Runs means that no count was given.
            options.Runs = std::max(1, std::stoi(argument.substr(7)));
        } else if (argument.rfind("--profile=", 0) == 0 &&
                   std::find(profileSteps.begin(), profileSteps.end(), argument.substr(10)) != profileSteps.end()) {
            // Reached only for a name listed in profileSteps; an unknown step falls through to the
            // usage line.
            options.Profile = argument.substr(10);
        } else {
            std::cerr << "usage: " << argv[0] << " [--quick] [--sizes=MB,MB,...] [--runs=N] [--profile=" << steps
                      << "]\n";
            std::exit(2);
        }
    }
    return options;
}

std::string Verdict(double ratio, double bar)
{
    // Reaching the bar exactly still meets it. Otherwise the excess is relative to the bar: 2.5
    // against 2.0 gives (1.25 - 1) * 100, "MISSED (by 25%)".
    if (ratio <= bar) {
        return "met";
    }
    char text[64];
    std::snprintf(text, sizeof text, "MISSED (by %.0f%%)", (ratio / bar - 1.0) * 100.0);
    return text;
}

} // namespace TandrelBench
