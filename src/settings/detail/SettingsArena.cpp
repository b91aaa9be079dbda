#include "settings/detail/SettingsArena.h"

#include "platform/LargeBlock.h"
#include "settings/SettingsMemory.h"
#include "settings/detail/SettingsStorage.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Tessaly::CorvaneUtils::Detail {
namespace {

// Chunks start small, for the many small nodes that live on their own, and
// grow with the document up to a size that the allocator maps directly and
// that large pages back, so that a large document does not fault its memory
// in page by page.
constexpr std::size_t FirstChunk = 512;
constexpr std::size_t LargestChunk = std::size_t(4) << 20;
constexpr std::size_t Header = 16;

// Links the list [first, last] after the list [head, tail].
template <class Link> void Splice(Link*& head, Link*& tail, Link* first, Link* last) noexcept
{
    if (first == nullptr) {
        return;
    }
    if (tail == nullptr) {
        head = first;
    } else {
        tail->next = first;
    }
    tail = last;
}

// Whether trees may leave their memory to the process's exit; the memory of
// those left, linked from here so that it stays reachable (a leak checker
// reports none of it).
std::atomic<bool> LeavingToExit{false};
std::mutex LeftMemoryMutex;
struct LeftMemory {
    void* Chunks = nullptr;
    void* Adopted = nullptr;
} Left;

} // namespace

void SettingsArena::ThrowTooLarge()
{
    throw std::bad_alloc();
}

char* SettingsArena::NewChunk(std::size_t room)
{
    if (room > static_cast<std::size_t>(-1) / 2) {
        throw std::bad_alloc();
    }
    void* memory = AllocateBlock(Header + room);
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->next = nullptr;
    chunk->size = room;
    Splice(m_chunks, m_lastChunk, chunk, chunk);
    return static_cast<char*>(memory) + Header;
}

void SettingsArena::RecycleOutgrown(bool on) noexcept
{
    m_recycling = on;
    if (!on) {
        ForgetOutgrown();
    }
}

void SettingsArena::ForgetOutgrown() noexcept
{
    m_freeLists = 0;
    m_spare = nullptr;
}

void* SettingsArena::AllocateForGrowth(std::size_t bytes)
{
    for (std::size_t i = 0; i < m_freeLists; ++i) {
        if (m_free[i].size == bytes && m_free[i].head != nullptr) {
            FreeBlock* block = m_free[i].head;
            m_free[i].head = block->next;
            m_bytesInUse += bytes;
            return block;
        }
    }
    return Allocate(bytes);
}

void SettingsArena::Outgrown(void* block, std::size_t bytes) noexcept
{
    if (!m_recycling || block == nullptr || bytes < sizeof(FreeBlock)) {
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->size = bytes;
    if (bytes >= SpareRoomBytes) {
        free->next = m_spare;
        m_spare = free;
        m_bytesInUse -= bytes;
        return;
    }
    std::size_t i = 0;
    while (i < m_freeLists && m_free[i].size != bytes) {
        ++i;
    }
    if (i == m_freeLists) {
        if (m_freeLists == FreeListCount) {
            // Sizes beyond the table's are rare: that block stays unused.
            return;
        }
        m_free[m_freeLists++] = FreeList{bytes, nullptr};
    }
    free->next = m_free[i].head;
    m_free[i].head = free;
    m_bytesInUse -= bytes;
}

void* SettingsArena::AllocateSlow(std::size_t bytes)
{
    if (m_nextChunkSize == 0) {
        m_nextChunkSize = FirstChunk;
    }
    // Outgrown room is used before a new chunk is taken (what is left of the
    // current one is small by then).
    if (m_spare != nullptr && m_spare->size >= bytes) {
        FreeBlock* spare = m_spare;
        m_spare = spare->next;
        char* memory = reinterpret_cast<char*>(spare);
        m_position = memory + bytes;
        m_end = memory + spare->size;
        m_bytesInUse += bytes;
        return memory;
    }
    // A request of more than half a chunk gets a chunk of its own, so that
    // a large list wastes nothing of the current chunk.
    if (bytes > m_nextChunkSize / 2) {
        char* memory = NewChunk(bytes);
        m_bytesInUse += bytes;
        return memory;
    }
    char* memory = NewChunk(m_nextChunkSize);
    m_position = memory + bytes;
    m_end = memory + m_nextChunkSize;
    if (m_nextChunkSize < LargestChunk) {
        m_nextChunkSize *= 2;
    }
    m_bytesInUse += bytes;
    return memory;
}

void SettingsArena::Adopt(void* block, std::size_t bytes)
{
    if (block == nullptr) {
        return;
    }
    AdoptedBlock* record = nullptr;
    try {
        record = static_cast<AdoptedBlock*>(Allocate(sizeof(AdoptedBlock)));
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    record->memory = block;
    record->next = nullptr;
    m_bytesInUse += bytes;
    Splice(m_adopted, m_lastAdopted, record, record);
}

void SettingsArena::Absorb(SettingsArena& other) noexcept
{
    if (&other == this) {
        return;
    }
    Splice(m_chunks, m_lastChunk, other.m_chunks, other.m_lastChunk);
    Splice(m_adopted, m_lastAdopted, other.m_adopted, other.m_lastAdopted);
    m_bytesInUse += other.m_bytesInUse;
    other.m_chunks = other.m_lastChunk = nullptr;
    other.m_adopted = other.m_lastAdopted = nullptr;
    other.m_position = other.m_end = nullptr;
    other.m_nextChunkSize = 0;
    other.m_bytesInUse = 0;
    other.ForgetOutgrown();
}

void SettingsArena::Free(Chunk* chunks, AdoptedBlock* adopted) noexcept
{
    // The records of adopted blocks live in the chunks: blocks first.
    for (AdoptedBlock* record = adopted; record != nullptr; record = record->next) {
        ::operator delete(record->memory);
    }
    for (Chunk* chunk = chunks; chunk != nullptr;) {
        Chunk* next = chunk->next;
        ::operator delete(chunk);
        chunk = next;
    }
}

void SettingsArena::ReleaseAll() noexcept
{
    if (m_chunks != nullptr && m_leaveToExit) {
        // Linked in front of what was left before, without a walk.
        const std::lock_guard<std::mutex> lock(LeftMemoryMutex);
        m_lastChunk->next = static_cast<Chunk*>(Left.Chunks);
        Left.Chunks = m_chunks;
        if (m_adopted != nullptr) {
            m_lastAdopted->next = static_cast<AdoptedBlock*>(Left.Adopted);
            Left.Adopted = m_adopted;
        }
    } else {
        Free(m_chunks, m_adopted);
    }
    m_chunks = m_lastChunk = nullptr;
    m_adopted = m_lastAdopted = nullptr;
    m_position = m_end = nullptr;
    m_nextChunkSize = 0;
    m_bytesInUse = 0;
    ForgetOutgrown();
}

void SettingsArena::ReleaseLeftToExit() noexcept
{
    const std::lock_guard<std::mutex> lock(LeftMemoryMutex);
    Free(static_cast<Chunk*>(Left.Chunks), static_cast<AdoptedBlock*>(Left.Adopted));
    Left = LeftMemory{};
}

} // namespace Tessaly::CorvaneUtils::Detail

namespace Tessaly::CorvaneUtils::SettingsMemory {

void LeaveToProcessExit() noexcept
{
    Detail::LeavingToExit.store(true, std::memory_order_relaxed);
}

void LeaveTreeToProcessExit(const CKivoProjectSettings& tree) noexcept
{
    Detail::SettingsArena* arena = Detail::SettingsStorage::ArenaOf(tree);
    if (arena != nullptr && Detail::LeavingToExit.load(std::memory_order_relaxed)) {
        arena->LeaveToExitWhenReleased();
    }
}

void ReleaseLeftToProcessExit() noexcept
{
    Detail::SettingsArena::ReleaseLeftToExit();
}

} // namespace Tessaly::CorvaneUtils::SettingsMemory
