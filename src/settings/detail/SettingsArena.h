#pragma once

#include <cassert>
#include <cstddef>

namespace Tessaly::CorvaneUtils::Detail {

// The memory of one document: every map, list and text of a tree lives in
// chunks that this arena hands out by bumping a pointer, and all of it goes
// back at once when the last node holding the arena lets go. Nothing in it
// is freed piece by piece, so releasing a tree walks no node. Text blocks
// that a tree reads in place (the drained settings text) are adopted and
// released with it.
class SettingsArena {
public:
    SettingsArena() noexcept = default;
    SettingsArena(const SettingsArena&) = delete;
    SettingsArena& operator=(const SettingsArena&) = delete;
    ~SettingsArena()
    {
        // Destroyed by its last holder, or never held: none may point here.
        assert(m_holders == 0);
        ReleaseAll();
    }

    // Room aligned for any of the tree's records (8 bytes); throws
    // std::bad_alloc.
    void* Allocate(std::size_t bytes) { return AllocateAligned(bytes, 8); }
    // Room for code units, two-byte aligned.
    void* AllocateUnits(std::size_t units)
    {
        if (units > (static_cast<std::size_t>(-1) >> 2)) {
            ThrowTooLarge();
        }
        return AllocateAligned(units * 2, 2);
    }

    // A block of `bytes` from ::operator new, released with the arena (also
    // when this call fails).
    void Adopt(void* block, std::size_t bytes);

    // Takes over all of other's memory, which then belongs to this arena.
    void Absorb(SettingsArena& other) noexcept;

    // Gives back every chunk and adopted block (or, once the process leaves
    // trees to its exit, keeps them reachable for it).
    void ReleaseAll() noexcept;
    // Gives back what ReleaseAll left to the process's exit.
    static void ReleaseLeftToExit() noexcept;
    // From now on ReleaseAll leaves this arena's memory to the process's
    // exit, when the process allows it (SettingsMemory.h).
    void LeaveToExitWhenReleased() noexcept { m_leaveToExit = true; }

    // While a reader fills the tree, the room a map or list outgrows is
    // used again: small blocks for the next request of their size, large ones
    // as room for records once the current chunk is full. Off otherwise, so
    // that code holding on to an outgrown block (none in the reader) keeps
    // what it points at.
    void RecycleOutgrown(bool on) noexcept;
    // Room for a map or list that grows: an outgrown block of the same size
    // when there is one, else as Allocate.
    void* AllocateForGrowth(std::size_t bytes);
    // The block a map or list moved out of; ignored unless recycling.
    void Outgrown(void* block, std::size_t bytes) noexcept;

    // Bytes handed out and adopted (measurements).
    std::size_t BytesInUse() const noexcept { return m_bytesInUse; }

    // Nodes outside a tree that hold this arena; the last one to let go
    // destroys it.
    void AddHolder() noexcept { ++m_holders; }
    bool RemoveHolder() noexcept
    {
        assert(m_holders > 0);
        return --m_holders == 0;
    }
    std::size_t Holders() const noexcept { return m_holders; }

private:
    struct Chunk {
        Chunk* next;
        std::size_t size;
    };
    struct AdoptedBlock {
        AdoptedBlock* next;
        void* memory;
    };

    void* AllocateAligned(std::size_t bytes, std::size_t alignment)
    {
        char* at = m_position + ((alignment - reinterpret_cast<std::size_t>(m_position)) & (alignment - 1));
        if (m_position != nullptr && at <= m_end && bytes <= static_cast<std::size_t>(m_end - at)) {
            m_position = at + bytes;
            m_bytesInUse += bytes;
            return at;
        }
        return AllocateSlow(bytes);
    }
    struct FreeBlock {
        FreeBlock* next;
        std::size_t size;
    };
    struct FreeList {
        std::size_t size;
        FreeBlock* head;
    };
    static constexpr std::size_t FreeListCount = 16;
    static constexpr std::size_t SpareRoomBytes = 1024;

    [[noreturn]] static void ThrowTooLarge();
    static void Free(Chunk* chunks, AdoptedBlock* adopted) noexcept;
    void ForgetOutgrown() noexcept;
    void* AllocateSlow(std::size_t bytes);
    char* NewChunk(std::size_t room);

    Chunk* m_chunks = nullptr;
    Chunk* m_lastChunk = nullptr;
    AdoptedBlock* m_adopted = nullptr;
    AdoptedBlock* m_lastAdopted = nullptr;
    char* m_position = nullptr;
    char* m_end = nullptr;
    std::size_t m_nextChunkSize = 0;
    std::size_t m_bytesInUse = 0;
    std::size_t m_holders = 0;
    bool m_leaveToExit = false;
    bool m_recycling = false;
    // Outgrown blocks: small ones by size, large ones as spare room.
    FreeList m_free[FreeListCount] = {};
    std::size_t m_freeLists = 0;
    FreeBlock* m_spare = nullptr;
};

} // namespace Tessaly::CorvaneUtils::Detail
