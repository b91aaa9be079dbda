/*
 * Runs an entry over and over while chosen allocations fail, and collects what goes wrong as text.
 * Two runs without failures come first, one to warm up and one to count allocations; the count
 * then gives the failure points for both modes. Each run keeps a fixed order: prepare, set the
 * locale, arm, run, disarm, inspect, count live blocks. Moving a step would let the harness's own
 * work into the figures. The collected result is finally printed and turned into at most one test
 * failure.
 */
#include "FaultSweep.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <unistd.h>

namespace FaultSweep {
namespace {

using FaultInjection::AllocationCounts;
using FaultInjection::FailureMode;

constexpr std::size_t MaxProblemsKept = 25;
// A run that takes this long hangs: SIGALRM ends the test.
constexpr unsigned RunTimeoutSeconds = 60;

bool LocaleIs(const char* name)
{
    // A null name asks for the current locale without changing it.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    return current != nullptr && std::strcmp(current, name) == 0;
}

} // namespace

void RunEnd::Succeed() noexcept
{
    m_kind = Outcome::Succeeded;
    m_detail[0] = '\0';
}

void RunEnd::OutOfMemory() noexcept
{
    m_kind = Outcome::OutOfMemory;
    m_detail[0] = '\0';
}

void RunEnd::Fail(const char* what) noexcept
{
    m_kind = Outcome::OtherFailure;
    // strncpy writes no terminator when the message fills the space it is given, so the last byte
    // is set by hand. A message of 300 characters keeps its first 255.
    std::strncpy(m_detail, what, sizeof m_detail - 1);
    m_detail[sizeof m_detail - 1] = '\0';
}

void SweepResult::Add(std::string problem)
{
    // The count goes on after the list is full. With 40 problems, 25 are kept and ProblemCount is
    // 40, which is how ExpectClean knows to print the closing dots.
    ++ProblemCount;
    if (Problems.size() < MaxProblemsKept) {
        Problems.push_back(std::move(problem));
    }
}

std::vector<std::uint64_t> Schedule(std::uint64_t count, std::uint64_t maxRuns)
{
    std::vector<std::uint64_t> points;
    // Rounds the division up, so that the stride does not give more than maxRuns points. For count
    // 10 and maxRuns 4 it is (10 + 3) / 4 = 3, giving 1, 4, 7, 10.
    const std::uint64_t stride = maxRuns == 0 || count <= maxRuns ? 1 : (count + maxRuns - 1) / maxRuns;
    for (std::uint64_t n = 1; n <= count; n += stride) {
        points.push_back(n);
    }
    // The last allocation is tested even when the stride steps over it, so the list can be one
    // longer than maxRuns.
    if (!points.empty() && points.back() != count) {
        points.push_back(count);
    }
    return points;
}

std::string DescribeRun(FailureMode mode, std::uint64_t failAt)
{
    return (mode == FailureMode::Once ? "once at " : "from ") + std::to_string(failAt) +
           (mode == FailureMode::Once ? "" : " on");
}

const char* HostNumericLocale()
{
    static const char* const Name = [] {
        // Copied into a string because a later setlocale call may overwrite the text it returned.
        const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
        const char* found = "C.utf8";
        for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8"}) {
            // A successful probe also switches the locale, which is why the saved one is put back
            // below. The static runs this once per process.
            if (std::setlocale(LC_NUMERIC, candidate) != nullptr) {
                found = candidate;
                break;
            }
        }
        std::setlocale(LC_NUMERIC, saved.c_str());
        return found;
    }();
    return Name;
}

SweepResult SweepAllocations(Entry& entry, const SweepOptions& options)
{
    SweepResult result;
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);

    // One run of the whole harness: its outcome, counts and what it left.
    const auto runOnce = [&](std::uint64_t failAt, FailureMode mode, bool reference) {
        entry.Prepare();
        if (options.HostNumericLocale != nullptr) {
            // As a host that took its locale from the environment: every
            // category, so that "C" for numbers alone is a composite name,
            // which setlocale allocates.
            std::setlocale(LC_ALL, options.HostNumericLocale);
        }
        // Starts out as a failure, so an entry that returns without marking its end is reported
        // rather than taken for a success.
        RunEnd end;
        ::alarm(RunTimeoutSeconds);
        // Nothing but the entry runs between Arm and Disarm. An allocation of the harness in this
        // stretch would shift every N after it, and could itself be the one that fails.
        FaultInjection::Arm(failAt, mode);
        entry.Run(end);
        const AllocationCounts counts = FaultInjection::Disarm();
        ::alarm(0);

        // Read before the switch to "C" below, which would hide what the run left in force.
        const bool localeKept = options.HostNumericLocale == nullptr || LocaleIs(options.HostNumericLocale);
        const char* locale = std::setlocale(LC_NUMERIC, nullptr);
        const std::string localeNow = locale != nullptr ? locale : "(none)";
        // Called whatever the outcome, because it also releases the run's results; those would
        // otherwise be counted as left behind.
        const std::string inspected = entry.Inspect(end, reference);
        // The names the C library keeps for the locale in force were made in
        // the run; switching releases them.
        std::setlocale(LC_ALL, "C");
        const std::size_t live = FaultInjection::LiveBlocks();
        const bool overflowed = FaultInjection::LiveBlocksOverflowed();
        // Clears the record so that a block lost in this run is not charged to the next one as
        // well.
        FaultInjection::ForgetLiveBlocks();

        const std::string run = reference ? "the reference run" : DescribeRun(mode, failAt);
        switch (end.Kind()) {
        case Outcome::Succeeded:
            if (!inspected.empty()) {
                result.Add(run + ": succeeded, but " + inspected);
            }
            if (!localeKept) {
                result.Add(run + ": succeeded with LC_NUMERIC left at \"" + localeNow + "\"");
            }
            break;
        case Outcome::OutOfMemory:
            // Running out of memory is a proper end for an armed run, but not for one in which
            // nothing was meant to fail.
            if (reference) {
                result.Add("the reference run ran out of memory");
            }
            break;
        case Outcome::OtherFailure:
            result.Add(run + ": reported \"" + end.Detail() + "\" instead of out of memory");
            break;
        }
        // N is at most the reference count, so a run without a failure ended before its N-th
        // allocation. If the reference made 10 and this run with N = 10 made 8, the entry does not
        // allocate the same way each time.
        if (!reference && mode == FailureMode::Once && counts.Failures == 0) {
            result.Add(run + ": made only " + std::to_string(counts.Allocations) +
                       " allocations, fewer than the reference run");
        }
        if (overflowed) {
            result.Add(run + ": too many live blocks to follow");
        } else if (live != 0) {
            result.Add(run + ": left " + std::to_string(live) + " blocks allocated");
        }
        return counts;
    };

    // A first run fills what lives on after it (the locale data the C library
    // loads, tables built on first use), so that the reference run and the
    // armed ones leave nothing.
    runOnce(0, FailureMode::Once, true);
    // Drops the problems of the warm-up run, such as blocks that stay allocated after first use.
    result = SweepResult{};
    const AllocationCounts reference = runOnce(0, FailureMode::Once, true);
    result.Allocations = reference.Allocations;
    // With a faulty reference there is nothing sound to compare against, so no armed run is made
    // and Runs stays 0.
    if (result.ProblemCount == 0) {
        for (const FailureMode mode : {FailureMode::Once, FailureMode::FromThenOn}) {
            for (const std::uint64_t failAt : Schedule(reference.Allocations, options.MaxRunsPerMode)) {
                runOnce(failAt, mode, false);
                ++result.Runs;
            }
        }
    }
    // Each run ends with the locale at "C", so the caller's own has to be restored here.
    std::setlocale(LC_ALL, savedLocale.c_str());
    return result;
}

void ExpectClean(const std::string& name, const SweepResult& result)
{
    std::printf("[  sweep   ] %s: %llu %s, %llu runs, %llu problems\n", name.c_str(),
                static_cast<unsigned long long>(result.Allocations), result.Counted,
                static_cast<unsigned long long>(result.Runs), static_cast<unsigned long long>(result.ProblemCount));
    std::fflush(stdout);
    testing::Test::RecordProperty(result.Counted, std::to_string(result.Allocations));
    testing::Test::RecordProperty("runs", std::to_string(result.Runs));
    if (result.ProblemCount == 0) {
        return;
    }
    std::ostringstream message;
    message << name << ": " << result.ProblemCount << " problems in " << result.Runs << " runs";
    for (const std::string& problem : result.Problems) {
        message << "\n  " << problem;
    }
    if (result.ProblemCount > result.Problems.size()) {
        message << "\n  ...";
    }
    ADD_FAILURE() << message.str();
}

} // namespace FaultSweep
