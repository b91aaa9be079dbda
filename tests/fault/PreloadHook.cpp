// The hook for a process that is not ours: preloaded into Mono, it takes
// over operator new only. The managed runtime is C and never calls it, so
// only the native library's allocations are counted and failed, and the
// managed test arms the counter through the two C entries below.

#include "AllocationFaults.h"
#include "support/OperatorNew.h"

#include <cstdint>
#include <cstdlib>

namespace FaultInjection {

void ForgetLiveBlocks() noexcept {}

} // namespace FaultInjection

namespace OperatorNewBackend {

void* Allocate(std::size_t size) noexcept
{
    return FaultInjection::AllowAllocation() ? std::malloc(size) : nullptr;
}

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept
{
    void* block = nullptr;
    return FaultInjection::AllowAllocation() && posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void Release(void* block) noexcept
{
    std::free(block);
}

} // namespace OperatorNewBackend

extern "C" {

__attribute__((visibility("default"))) void tandrel_fault_arm(std::uint64_t fail_at, int from_then_on)
{
    FaultInjection::Arm(fail_at, from_then_on != 0 ? FaultInjection::FailureMode::FromThenOn
                                                   : FaultInjection::FailureMode::Once);
}

__attribute__((visibility("default"))) void tandrel_fault_disarm(std::uint64_t* allocations, std::uint64_t* failures)
{
    const FaultInjection::AllocationCounts counts = FaultInjection::Disarm();
    *allocations = counts.Allocations;
    *failures = counts.Failures;
}

} // extern "C"
