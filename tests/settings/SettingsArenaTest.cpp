#include "settings/detail/SettingsArena.h"

#include <gtest/gtest.h>

#include <cstddef>

using Tessaly::CorvaneUtils::Detail::SettingsArena;

namespace {

bool Inside(const void* at, const void* block, std::size_t bytes)
{
    const auto* first = static_cast<const char*>(block);
    const auto* unit = static_cast<const char*>(at);
    return unit >= first && unit < first + bytes;
}

} // namespace

// While recycling, an outgrown block serves the next growth of its size,
// and large outgrown room serves records once the chunk is full; the bytes
// in use count each block once.
TEST(SettingsArena, RecyclingUsesOutgrownBlocksAgain)
{
    SettingsArena arena;
    arena.RecycleOutgrown(true);
    void* small = arena.AllocateForGrowth(64);
    void* large = arena.AllocateForGrowth(4096);
    const std::size_t inUse = arena.BytesInUse();
    arena.Outgrown(small, 64);
    arena.Outgrown(large, 4096);
    EXPECT_EQ(arena.BytesInUse(), inUse - 64 - 4096);
    EXPECT_EQ(arena.AllocateForGrowth(64), small);
    EXPECT_NE(arena.AllocateForGrowth(64), small);
    bool reused = false;
    for (int i = 0; i < 10000 && !reused; ++i) {
        reused = Inside(arena.Allocate(16), large, 4096);
    }
    EXPECT_TRUE(reused);
    arena.RecycleOutgrown(false);
}

// Outside a read (or once it ends) nothing outgrown is used again: code
// that still points into an outgrown block keeps what it points at.
TEST(SettingsArena, WithoutRecyclingOutgrownBlocksStay)
{
    for (const bool endedRead : {false, true}) {
        SCOPED_TRACE(endedRead);
        SettingsArena arena;
        void* small = arena.AllocateForGrowth(64);
        if (endedRead) {
            arena.RecycleOutgrown(true);
            arena.Outgrown(small, 64);
            arena.RecycleOutgrown(false);
        } else {
            arena.Outgrown(small, 64);
        }
        for (int i = 0; i < 1000; ++i) {
            EXPECT_NE(arena.AllocateForGrowth(64), small);
        }
    }
}

// Chunks of every size, those large enough to start on a large page among
// them, hold every byte asked for (the address checker's build reports a
// write past a block) and are released once, also after one arena takes
// over another's.
TEST(SettingsArena, ChunksOfEverySizeHoldTheirBytesAndGoBack)
{
    constexpr std::size_t Piece = 64 * 1024;
    constexpr std::size_t Pieces = 200; // past several chunks of the largest size
    SettingsArena kept;
    {
        SettingsArena taken;
        for (SettingsArena* arena : {&kept, &taken}) {
            for (std::size_t i = 0; i < Pieces; ++i) {
                auto* bytes = static_cast<unsigned char*>(arena->Allocate(Piece));
                bytes[0] = static_cast<unsigned char>(i);
                bytes[Piece - 1] = static_cast<unsigned char>(i);
            }
            // More than half a chunk: a chunk of its own.
            auto* own = static_cast<unsigned char*>(arena->Allocate(std::size_t(6) << 20));
            own[0] = 1;
            own[(std::size_t(6) << 20) - 1] = 2;
            EXPECT_EQ(own[0] + own[(std::size_t(6) << 20) - 1], 3);
        }
        const std::size_t inUse = kept.BytesInUse() + taken.BytesInUse();
        kept.Absorb(taken);
        EXPECT_EQ(kept.BytesInUse(), inUse);
    }
}
