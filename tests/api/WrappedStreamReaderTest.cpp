/*
 * Checks how WrappedStreamReader draws text from a host's IStreamReader, using hosts that record
 * what was asked of them. ScriptedReader offers only the two unit callables, so a block is put
 * together from single units, while BlockReader serves whole blocks and counts any request for the
 * unit callables. The tests hand a shared host to the wrapper, read, and then compare both the
 * result and the host's counters. The rest covers absent readers or callables, shared ownership,
 * and a block that breaks the contract.
 */
#include "api/WrappedStreamReader.h"

#include "HostFakes.h"
#include <tandrelxml/api/Errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace HostFakes;

namespace {

// Hands out a new callable on every read of EndOfStream, each answering
// from its own slot of a script; ReadNext can be left empty.
class ScriptedReader : public IStreamReader {
public:
    std::vector<bool> Ends;
    bool EmptyReadNext = false;
    // Mutable, like CalledSlots, because the overrides that update them are const.
    mutable std::size_t EndReads = 0;
    mutable std::vector<std::size_t> CalledSlots;

    std::function<bool()> EndOfStream() const override
    {
        const std::size_t slot = EndReads++;
        // The callable keeps a bare pointer to this reader, so the reader must outlive it.
        return [this, slot] {
            CalledSlots.push_back(slot);
            // A call beyond the script throws out_of_range instead of inventing an answer.
            return Ends.at(slot);
        };
    }
    std::function<WideChar()> ReadNext() const override
    {
        if (EmptyReadNext) {
            return {};
        }
        return [] { return u'x'; };
    }
};

} // namespace

TEST(WrappedStreamReader, EachCallIsServedByTheCallableOfThatMoment)
{
    auto host = std::make_shared<ScriptedReader>();
    host->Ends = {false, false, true};
    const WrappedStreamReader reader(host);

    WideChar buffer[8];
    bool ended = false;
    // The end is asked before each unit: slots 0 and 1 say false and give one unit each, slot 2
    // says true, so 2 units come from 3 reads.
    EXPECT_EQ(reader.ReadBlock(buffer, 8, ended), 2u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(host->EndReads, 3u);
    EXPECT_EQ(host->CalledSlots, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(WrappedStreamReader, MissingReaderOrCallableThrowsWhenCalled)
{
    // Constructing over null is accepted; the error comes only with the call.
    const WrappedStreamReader missing(nullptr);
    EXPECT_THROW(missing.EndOfStream(), MissingObjectError);
    EXPECT_THROW(missing.ReadNext(), MissingObjectError);

    const WrappedStreamReader empty(std::make_shared<EmptyCallableReader>());
    EXPECT_THROW(empty.EndOfStream(), MissingObjectError);
    EXPECT_THROW(empty.ReadNext(), MissingObjectError);
}

TEST(WrappedStreamReader, KeepsTheHostsReaderAliveAsLongAsItExists)
{
    auto host = std::make_shared<FakeStreamReader>(TANDREL_TEXT("a"));
    std::weak_ptr<FakeStreamReader> watch = host;
    // Moving gives up the test's own reference, so the wrapper holds the last strong one and the
    // weak pointer shows when it lets go.
    auto reader = std::make_shared<WrappedStreamReader>(std::move(host));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(reader->ReadNext(), u'a');
    reader.reset();
    EXPECT_TRUE(watch.expired());
}

namespace {

// Gives its text in blocks of at most `Step` units; EndOfStream and ReadNext
// must then never be asked for.
class BlockReader : public IStreamReader {
public:
    explicit BlockReader(WideString text) : Text(std::move(text)) {}

    WideString Text;
    std::size_t Step = 3;
    bool ShortWithoutEnd = false;
    mutable std::size_t At = 0;
    mutable std::size_t UnitProperties = 0;

    std::function<bool()> EndOfStream() const override
    {
        ++UnitProperties;
        return [] { return true; };
    }
    std::function<WideChar()> ReadNext() const override
    {
        ++UnitProperties;
        return [] { return u'?'; };
    }
    IStreamReader::BlockReader ReadBlock() const override
    {
        return [this](WideChar* buffer, std::size_t capacity, bool& ended) {
            const std::size_t count = std::min({capacity, Step, Text.size() - At});
            std::copy_n(Text.data() + At, count, buffer);
            At += count;
            ended = At == Text.size() && !ShortWithoutEnd;
            return count;
        };
    }
};

} // namespace

TEST(WrappedStreamReader, AHostThatGivesBlocksIsDrainedThroughThemAlone)
{
    auto host = std::make_shared<BlockReader>(TANDREL_TEXT("abcdefg"));
    // A step above the capacity lets the buffer set the block size: 7 units arrive as 4, then 3
    // with the end.
    host->Step = 100;
    const WrappedStreamReader reader(host);
    WideChar buffer[4];
    bool ended = false;
    EXPECT_EQ(reader.ReadBlock(buffer, 4, ended), 4u);
    EXPECT_FALSE(ended);
    EXPECT_EQ(reader.ReadBlock(buffer, 4, ended), 3u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(WideString(buffer, 3), TANDREL_TEXT("efg"));
    EXPECT_EQ(host->UnitProperties, 0u);
}

TEST(WrappedStreamReader, AShortBlockWithoutTheEndIsRefused)
{
    auto host = std::make_shared<BlockReader>(TANDREL_TEXT("abcdefg"));
    const WrappedStreamReader reader(host);
    WideChar buffer[8];
    bool ended = false;
    // The default step gives 3 units for a capacity of 8 while 4 are still left, so the block is
    // short and ended stays false.
    EXPECT_THROW(reader.ReadBlock(buffer, 8, ended), std::invalid_argument);
}
