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
