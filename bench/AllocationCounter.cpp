#include "AllocationCounter.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <malloc.h>
#include <new>

// The bench is single-threaded, so plain counters do.
namespace {

struct Counter {
    long long current = 0;
    long long peak = 0;
    std::size_t allocations = 0;
    std::size_t releases = 0;

    void Add(void* block) noexcept
    {
        current += static_cast<long long>(malloc_usable_size(block));
        ++allocations;
        if (current > peak) {
            peak = current;
        }
    }
    void Remove(void* block) noexcept
    {
        current -= static_cast<long long>(malloc_usable_size(block));
        ++releases;
    }
};

bool g_counting = false;
Counter g_heap;
Counter g_pugi;

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (g_counting) {
        g_heap.Add(block);
    }
    return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    void* block = nullptr;
    if (posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) != 0) {
        throw std::bad_alloc();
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
        g_heap.Remove(block);
    }
    std::free(block);
}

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

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    Release(block);
}

namespace TandrelBench {

AllocationScope::AllocationScope()
    : m_startBytes(g_heap.current), m_pugiStartBytes(g_pugi.current), m_startAllocations(g_heap.allocations),
      m_startReleases(g_heap.releases)
{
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
