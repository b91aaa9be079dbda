// The executable's hook: malloc, calloc, realloc, the aligned forms and free
// are defined here, so every allocation of the process passes the counter,
// the C library's own included. Each forwards to the allocator that would
// have served it: glibc's, or AddressSanitizer's, which then still sees
// every block (and its leak check still runs at exit).

#include "AllocationFaults.h"
#include "UnderAsan.h"
#include "support/OperatorNew.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

extern "C" {
#ifdef TANDREL_FAULT_UNDER_ASAN
void* __interceptor_malloc(std::size_t size);
void* __interceptor_calloc(std::size_t count, std::size_t size);
void* __interceptor_realloc(void* block, std::size_t size);
void __interceptor_free(void* block);
void* __interceptor_memalign(std::size_t alignment, std::size_t size);
int __interceptor_posix_memalign(void** block, std::size_t alignment, std::size_t size);
void* __interceptor_aligned_alloc(std::size_t alignment, std::size_t size);
#else
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
#endif
}

namespace {

#ifdef TANDREL_FAULT_UNDER_ASAN
void* RealMalloc(std::size_t size)
{
    return __interceptor_malloc(size);
}
void* RealCalloc(std::size_t count, std::size_t size)
{
    return __interceptor_calloc(count, size);
}
void* RealRealloc(void* block, std::size_t size)
{
    return __interceptor_realloc(block, size);
}
void RealFree(void* block)
{
    __interceptor_free(block);
}
void* RealMemalign(std::size_t alignment, std::size_t size)
{
    return __interceptor_memalign(alignment, size);
}
int RealPosixMemalign(void** block, std::size_t alignment, std::size_t size)
{
    return __interceptor_posix_memalign(block, alignment, size);
}
void* RealAlignedAlloc(std::size_t alignment, std::size_t size)
{
    return __interceptor_aligned_alloc(alignment, size);
}
#else
void* RealMalloc(std::size_t size)
{
    return __libc_malloc(size);
}
void* RealCalloc(std::size_t count, std::size_t size)
{
    return __libc_calloc(count, size);
}
void* RealRealloc(void* block, std::size_t size)
{
    return __libc_realloc(block, size);
}
void RealFree(void* block)
{
    __libc_free(block);
}
void* RealMemalign(std::size_t alignment, std::size_t size)
{
    return __libc_memalign(alignment, size);
}
int RealPosixMemalign(void** block, std::size_t alignment, std::size_t size)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0) {
        return EINVAL;
    }
    *block = __libc_memalign(alignment, size);
    return *block == nullptr ? ENOMEM : 0;
}
void* RealAlignedAlloc(std::size_t alignment, std::size_t size)
{
    return __libc_memalign(alignment, size);
}
#endif

// The blocks allocated while armed and not released since: linear probing,
// with deletion by backward shift, so the table is empty again as soon as
// a run has released everything and Arm seldom has to wipe it.
class LiveSet {
public:
    void Insert(void* block) noexcept
    {
        if (m_count >= MaxLive || !Mapped()) {
            m_overflowed = true;
            return;
        }
        std::size_t slot = Home(block);
        while (m_slots[slot] != nullptr) {
            slot = (slot + 1) & Mask;
        }
        m_slots[slot] = block;
        ++m_count;
    }

    bool Erase(void* block) noexcept
    {
        if (m_count == 0) {
            return false;
        }
        std::size_t hole = Home(block);
        while (m_slots[hole] != block) {
            if (m_slots[hole] == nullptr) {
                return false;
            }
            hole = (hole + 1) & Mask;
        }
        // Move back every later entry of the run that may no longer be
        // reachable across the hole.
        std::size_t next = hole;
        for (;;) {
            next = (next + 1) & Mask;
            void* entry = m_slots[next];
            if (entry == nullptr) {
                break;
            }
            const std::size_t home = Home(entry);
            const bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!staysPut) {
                m_slots[hole] = entry;
                hole = next;
            }
        }
        m_slots[hole] = nullptr;
        --m_count;
        return true;
    }

    void Clear() noexcept
    {
        if (m_count != 0) {
            // Fresh zero pages, faster than writing 16 MB.
            ::madvise(m_slots, TableBytes, MADV_DONTNEED);
        }
        m_count = 0;
        m_overflowed = false;
    }

    std::size_t Count() const noexcept { return m_count; }
    bool Overflowed() const noexcept { return m_overflowed; }

private:
    static constexpr std::size_t Slots = std::size_t(1) << 21;
    static constexpr std::size_t Mask = Slots - 1;
    static constexpr std::size_t MaxLive = Slots / 2;

    static std::size_t Home(void* block) noexcept
    {
        const auto bits = reinterpret_cast<std::uintptr_t>(block) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 43) & Mask;
    }

    // Mapped on first use rather than static, so that a leak checker does
    // not scan the table as a root and find every block it points to.
    bool Mapped() noexcept
    {
        if (m_slots == nullptr) {
            void* table = ::mmap(nullptr, TableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            m_slots = table == MAP_FAILED ? nullptr : static_cast<void**>(table);
        }
        return m_slots != nullptr;
    }

    static constexpr std::size_t TableBytes = Slots * sizeof(void*);

    void** m_slots = nullptr;
    std::size_t m_count = 0;
    bool m_overflowed = false;
};

LiveSet g_live;

void* Track(void* block) noexcept
{
    if (block != nullptr && FaultInjection::Armed()) {
        g_live.Insert(block);
    }
    return block;
}

} // namespace

namespace FaultInjection {

std::size_t LiveBlocks() noexcept
{
    return g_live.Count();
}

bool LiveBlocksOverflowed() noexcept
{
    return g_live.Overflowed();
}

void ForgetLiveBlocks() noexcept
{
    g_live.Clear();
}

} // namespace FaultInjection

namespace OperatorNewBackend {

void* Allocate(std::size_t size) noexcept
{
    return std::malloc(size);
}

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept
{
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void Release(void* block) noexcept
{
    std::free(block);
}

} // namespace OperatorNewBackend

extern "C" {

void* malloc(std::size_t size) noexcept
{
    if (!FaultInjection::AllowAllocation()) {
        errno = ENOMEM;
        return nullptr;
    }
    return Track(RealMalloc(size));
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (!FaultInjection::AllowAllocation()) {
        errno = ENOMEM;
        return nullptr;
    }
    return Track(RealCalloc(count, size));
}

void* realloc(void* block, std::size_t size) noexcept
{
    if (block == nullptr) {
        return malloc(size);
    }
    if (size == 0) {
        g_live.Erase(block);
        return RealRealloc(block, size);
    }
    if (!FaultInjection::AllowAllocation()) {
        errno = ENOMEM;
        return nullptr;
    }
    // A block that came from before the run stays its owner's when it moves.
    const bool followed = g_live.Erase(block);
    void* moved = RealRealloc(block, size);
    if (moved == nullptr) {
        if (followed) {
            g_live.Insert(block);
        }
        return nullptr;
    }
    if (followed) {
        g_live.Insert(moved);
    }
    return moved;
}

void free(void* block) noexcept
{
    if (block != nullptr) {
        g_live.Erase(block);
    }
    RealFree(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    if (!FaultInjection::AllowAllocation()) {
        errno = ENOMEM;
        return nullptr;
    }
    return Track(RealMemalign(alignment, size));
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept
{
    if (!FaultInjection::AllowAllocation()) {
        return ENOMEM;
    }
    const int status = RealPosixMemalign(block, alignment, size);
    if (status == 0) {
        Track(*block);
    }
    return status;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    if (!FaultInjection::AllowAllocation()) {
        errno = ENOMEM;
        return nullptr;
    }
    return Track(RealAlignedAlloc(alignment, size));
}

} // extern "C"
