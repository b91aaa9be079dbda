#pragma once

// Allocation failures on demand, for the fault sweeps only. A sweep counts
// the allocations of one run of an entry, then runs it again once for each
// N with the N-th allocation failing: alone (Once) or together with every
// allocation after it (FromThenOn, memory that stays exhausted).
//
// Two hooks feed the counter. Linked into a test executable,
// AllocationHook.cpp takes over malloc and its relatives (so the C library's
// own allocations, setlocale's and fopen's, count too) and operator new; it
// also keeps the set of blocks a run left behind. Preloaded into a process
// that is not ours (Mono), PreloadHook.cpp takes over operator new only, so
// the runtime's own allocations never fail.

#include <cstddef>
#include <cstdint>

namespace FaultInjection {

enum class FailureMode { Once, FromThenOn };

struct AllocationCounts {
    std::uint64_t Allocations = 0; // asked for while armed, failed ones included
    std::uint64_t Failures = 0;    // made to fail
};

// From here on every allocation is counted, and the failAt-th (from 1; 0
// for none) fails as `mode` says. Also forgets the blocks of the last run.
void Arm(std::uint64_t failAt = 0, FailureMode mode = FailureMode::Once) noexcept;
// Stops counting and failing; releases are still followed.
AllocationCounts Disarm() noexcept;

// The hooks ask this for every allocation: false when it is to fail.
bool AllowAllocation() noexcept;
bool Armed() noexcept;

// Executable hook only: blocks allocated since Arm that are not released
// yet, and whether there were too many to follow (no verdict then).
std::size_t LiveBlocks() noexcept;
bool LiveBlocksOverflowed() noexcept;

// Called by Arm; the executable hook forgets its blocks here.
void ForgetLiveBlocks() noexcept;

} // namespace FaultInjection
