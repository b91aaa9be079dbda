/*
 * Keeps the one plan that decides which allocation fails. Arm resets it, AllowAllocation counts
 * and judges each request against it, and Disarm hands back the counts.
 */
#include "AllocationFaults.h"

namespace FaultInjection {
namespace {

// The sweeps run on one thread; plain globals do.
struct Plan {
    bool Armed = false;
    std::uint64_t FailAt = 0;
    FailureMode Mode = FailureMode::Once;
    AllocationCounts Counts;
};

Plan g_plan;

} // namespace

void Arm(std::uint64_t failAt, FailureMode mode) noexcept
{
    ForgetLiveBlocks();
    g_plan.FailAt = failAt;
    g_plan.Mode = mode;
    g_plan.Counts = AllocationCounts{};
    g_plan.Armed = true;
}

AllocationCounts Disarm() noexcept
{
    g_plan.Armed = false;
    return g_plan.Counts;
}

bool Armed() noexcept
{
    return g_plan.Armed;
}

bool AllowAllocation() noexcept
{
    if (!g_plan.Armed) {
        return true;
    }
    // Counted from 1: with FailAt 3, Once refuses request 3 alone, FromThenOn 3, 4 and all later
    // ones.
    const std::uint64_t index = ++g_plan.Counts.Allocations;
    const bool fails =
        g_plan.FailAt != 0 && (g_plan.Mode == FailureMode::Once ? index == g_plan.FailAt : index >= g_plan.FailAt);
    if (fails) {
        ++g_plan.Counts.Failures;
    }
    return !fails;
}

} // namespace FaultInjection
