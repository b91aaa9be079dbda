#pragma once

// The allocation sweep of an entry: one run to count its allocations and
// keep its results as the normal ones, then one run per N with the N-th
// allocation failing, once and from N on. Every run must end either as the
// normal run did (its results byte for byte the same) or in a failure
// reported as out of memory; and leave no block behind, no hang, and the
// host's numeric locale as it was unless the run reported a failure.

#include "AllocationFaults.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace FaultSweep {

enum class Outcome { Succeeded, OutOfMemory, OtherFailure };

// How a run ended, kept without allocating: the run is made while
// allocations fail, and so are its messages.
class RunEnd {
public:
    void Succeed() noexcept;
    void OutOfMemory() noexcept;
    // Copies what it can of the message into a fixed buffer.
    void Fail(const char* what) noexcept;

    Outcome Kind() const noexcept { return m_kind; }
    const char* Detail() const noexcept { return m_detail; }

private:
    Outcome m_kind = Outcome::OtherFailure;
    char m_detail[256] = "the run did not end";
};

// Runs `step(end)`, which marks a failure it reports itself with end.Fail;
// an exception ends the run too: std::bad_alloc as out of memory, any other
// as a failure with its message.
template <class Step> void Capture(RunEnd& end, Step&& step) noexcept
{
    end.Succeed();
    try {
        step(end);
    } catch (const std::bad_alloc&) {
        end.OutOfMemory();
    } catch (const std::exception& error) {
        end.Fail(error.what());
    } catch (...) {
        end.Fail("an exception of no standard type");
    }
}

// One entry under the sweep.
class Entry {
public:
    virtual ~Entry() = default;
    // Before every run, unarmed: remove or set up the run's files.
    virtual void Prepare() {}
    // The call under test, armed: keep what it returns by moving it into
    // members, which allocates nothing.
    virtual void Run(RunEnd& end) noexcept = 0;
    // After every run, unarmed: what is wrong with the results of a run
    // that succeeded ("" when nothing; the reference run's results are the
    // normal ones), then release them whatever the outcome.
    virtual std::string Inspect(const RunEnd& end, bool reference) = 0;
};

struct SweepOptions {
    // Armed runs per failure mode; 0 for every N, else a stride.
    std::uint64_t MaxRunsPerMode = 0;
    // Set for every category before every run; a run that succeeds must
    // leave it in force for LC_NUMERIC.
    const char* HostNumericLocale = nullptr;
};

struct SweepResult {
    std::uint64_t Allocations = 0; // of the reference run (or its bytes, for a write sweep)
    const char* Counted = "allocations";
    std::uint64_t Runs = 0; // armed runs, both modes
    std::uint64_t ProblemCount = 0;
    std::vector<std::string> Problems; // the first few, described
    void Add(std::string problem);
};

// The N of one mode: 1 to count, or every stride-th of them and the last.
std::vector<std::uint64_t> Schedule(std::uint64_t count, std::uint64_t maxRuns);

SweepResult SweepAllocations(Entry& entry, const SweepOptions& options);

// The failure mode and N of a run in messages: "once at 12" or "from 12 on".
std::string DescribeRun(FaultInjection::FailureMode mode, std::uint64_t failAt);

// The locale a host might run with: de_DE.UTF-8 when the machine has it,
// else C.utf8 (any name other than "C" makes a root switch and restore).
const char* HostNumericLocale();

// Prints the sweep's figures and fails the current test with its problems.
void ExpectClean(const std::string& name, const SweepResult& result);

} // namespace FaultSweep
