/*
 * Counts heap use by putting a malloc-based layer under operator new and under pugixml's hooks,
 * each with its own running totals. The totals live as long as the process and change only while
 * g_counting is set, which an AllocationScope does from its constructor to its destructor. The
 * scope remembers the totals it started from, and its getters return the difference.
 */
#include "AllocationCounter.h"
#include "support/OperatorNew.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <malloc.h>

// The bench is single-threaded, so plain counters do.
namespace {

struct Counter {
    long long current = 0;
    long long peak = 0;
    std::size_t allocations = 0;
    std::size_t releases = 0;

    void Add(void* block) noexcept
    {
        // The usable size, not the requested one: Remove is handed no size and must subtract
        // exactly what was added here.
        current += static_cast<long long>(malloc_usable_size(block));
        ++allocations;
        if (current > peak) {
            peak = current;
        }
    }
    void Remove(void* block) noexcept
    {
        // Can take current below a scope's start when a block from before the scope is released
        // inside it. NetBytes is then negative, which is why the byte totals are signed.
        current -= static_cast<long long>(malloc_usable_size(block));
        ++releases;
    }
};

bool g_counting = false;
Counter g_heap;
Counter g_pugi;

void* PugiAllocate(std::size_t size)
{
    void* block = std::malloc(size);
    if (block != nullptr && g_counting) {
        g_pugi.Add(block);
    }
    return block;
}

void PugiRelease(void* block)
{
    if (block != nullptr && g_counting) {
        g_pugi.Remove(block);
    }
    std::free(block);
}

} // namespace

// The replaced operator new and delete (tests/support) stand on these.
namespace OperatorNewBackend {

void* Allocate(std::size_t size) noexcept
{
    void* block = std::malloc(size);
    if (block != nullptr && g_counting) {
        g_heap.Add(block);
    }
    return block;
}

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept
{
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0) {
        return nullptr;
    }
    if (g_counting) {
        g_heap.Add(block);
    }
    return block;
}

void Release(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    if (g_counting) {
        // Before the free, because the size is read from the block while it is still allocated.
        g_heap.Remove(block);
    }
    std::free(block);
}

} // namespace OperatorNewBackend

namespace TandrelBench {

AllocationScope::AllocationScope()
    : m_startBytes(g_heap.current), m_pugiStartBytes(g_pugi.current), m_startAllocations(g_heap.allocations),
      m_startReleases(g_heap.releases)
{
    // The peak restarts from present use; otherwise a higher peak from an earlier scope would show
    // up in this one.
    g_heap.peak = g_heap.current;
    g_pugi.peak = g_pugi.current;
    g_counting = true;
}

AllocationScope::~AllocationScope()
{
    g_counting = false;
}

long long AllocationScope::PeakBytes() const
{
    return g_heap.peak - m_startBytes;
}
long long AllocationScope::NetBytes() const
{
    return g_heap.current - m_startBytes;
}
std::size_t AllocationScope::Allocations() const
{
    return g_heap.allocations - m_startAllocations;
}
std::size_t AllocationScope::Releases() const
{
    return g_heap.releases - m_startReleases;
}
long long AllocationScope::PugiPeakBytes() const
{
    return g_pugi.peak - m_pugiStartBytes;
}
long long AllocationScope::PugiNetBytes() const
{
    return g_pugi.current - m_pugiStartBytes;
}

void CountPugixmlAllocations()
{
    pugi::set_memory_management_functions(PugiAllocate, PugiRelease);
}

} // namespace TandrelBench
