#include "platform/UnitLookahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using Tessaly::CorvaneUtils::UnitLookahead;

namespace {

// Hands out a text in pieces of at most `piece` units.
struct PieceSource {
    WideString Text;
    std::size_t Piece = 2;
    std::size_t At = 0;

    std::size_t operator()(WideChar* buffer, std::size_t capacity, bool& ended)
    {
        const std::size_t count = std::min({capacity, Piece, Text.size() - At});
        std::copy_n(Text.data() + At, count, buffer);
        At += count;
        ended = At == Text.size();
        return count;
    }
};

} // namespace

// The unit fetched ahead for EndOfStream is the block's first, whichever
// road the caller takes next; blocks are filled across short pieces.
TEST(UnitLookahead, MixedRoadsLoseNoUnit)
{
    PieceSource source{TANDREL_TEXT("abcdef")};
    UnitLookahead lookahead;
    EXPECT_FALSE(lookahead.EndOfStream(source));
    EXPECT_EQ(lookahead.ReadNext(source), WideChar('a'));
    EXPECT_FALSE(lookahead.EndOfStream(source));
    WideChar block[4] = {};
    bool ended = false;
    EXPECT_EQ(lookahead.ReadBlock(block, 4, ended, source), 4u);
    EXPECT_EQ(WideString(block, 4), TANDREL_TEXT("bcde"));
    EXPECT_FALSE(ended);
    EXPECT_EQ(lookahead.ReadNext(source), WideChar('f'));
    EXPECT_TRUE(lookahead.EndOfStream(source));
    EXPECT_EQ(lookahead.ReadBlock(block, 4, ended, source), 0u);
    EXPECT_TRUE(ended);
    EXPECT_THROW(lookahead.ReadNext(source), std::logic_error);
}
