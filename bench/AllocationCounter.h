#pragma once

#include <cstddef>

namespace TandrelBench {

// Heap use seen through the bench binary's own operator new and delete (and
// pugixml's allocation hooks, counted apart). Counting is on only inside a
// scope, so timed runs pay nothing for it. Bytes are the allocator's usable
// sizes, what the blocks really occupy apart from malloc's own headers.
class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    // Highest and current heap bytes above what was in use when the scope
    // began, and the number of allocations and releases made inside it.
    long long PeakBytes() const;
    long long NetBytes() const;
    std::size_t Allocations() const;
    std::size_t Releases() const;

    // The same for pugixml's memory.
    long long PugiPeakBytes() const;
    long long PugiNetBytes() const;

private:
    long long m_startBytes;
    long long m_pugiStartBytes;
    std::size_t m_startAllocations;
    std::size_t m_startReleases;
};

// Routes pugixml's allocations through the counter; call before any
// pugixml document exists.
void CountPugixmlAllocations();

} // namespace TandrelBench
