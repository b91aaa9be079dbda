#pragma once

#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include "support/TempFolder.h"

#include <pugixml.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace TandrelBench {

// Seconds that one call of `step` takes.
template <class Step> double SecondsOf(Step&& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> samples);
// "1.23x (1.10-1.40)": the median of the ratios and their spread.
std::string RatioAndSpread(const std::vector<double>& ratios);

using TestSupport::TempFolder;

// Paths here are ASCII.
inline WideString WidePath(const std::string& path)
{
    return WideString(path.begin(), path.end());
}

using TestSupport::ReadFileBytes;

// Reads settings text from memory as the pipeline does, through wmembuf.
void ReadSettingsText(const WideString& text, CKivoProjectSettings& tree);

// Size of the `inner` list in element 0 of the root's `outer` list.
std::size_t CountChildren(const CKivoProjectSettings& tree, const WideChar* outer, const WideChar* inner);

// The anchor: pugixml on the same document's UTF-8 bytes, default options.
// Each call is one timed run; building and destroying the document stay out.
void LoadPugiDocument(pugi::xml_document& document, const std::string& utf8);
double TimePugiParse(const std::string& utf8);
double TimePugiSave(const pugi::xml_document& document, const std::string& path);
// Peak bytes that pugixml's parse of the document allocates.
long long PugiParsePeakBytes(const std::string& utf8);

// Command line shared by the benchmarks: --quick, --sizes=1,10,40 (MB),
// --runs=N, --profile=STEP (run only that step, for a profiler). Unknown
// arguments end the program with a usage line.
struct BenchOptions {
    bool Quick = false;
    std::vector<std::size_t> SizesMb;
    int Runs = 0; // 0: each benchmark's default for the size
    std::string Profile;
};
BenchOptions ParseOptions(int argc, char** argv, const std::vector<std::size_t>& defaultSizesMb,
                          const std::vector<std::string>& profileSteps);

constexpr double Megabyte = 1024.0 * 1024.0;
inline double Megabytes(double bytes)
{
    return bytes / Megabyte;
}
inline double Mb(long long bytes)
{
    return Megabytes(static_cast<double>(bytes));
}
inline double Milliseconds(double seconds)
{
    return seconds * 1000.0;
}
// Memory as a multiple of the document's UTF-8 size.
inline double PerUtf8Byte(long long bytes, double utf8Bytes)
{
    return static_cast<double>(bytes) / utf8Bytes;
}

// "met" or "MISSED (by 23%)" for a ratio against its bar.
std::string Verdict(double ratio, double bar);

} // namespace TandrelBench
