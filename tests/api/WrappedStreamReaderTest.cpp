#include "api/WrappedStreamReader.h"

#include "HostFakes.h"
#include <tandrelxml/api/Errors.h>

#include <gtest/gtest.h>

using namespace HostFakes;

namespace {

// Hands out a new callable on every read of EndOfStream, each answering
// from its own slot of a script; ReadNext can be left empty.
class ScriptedReader : public IStreamReader {
public:
    std::vector<bool> Ends;
    bool EmptyReadNext = false;
    mutable std::size_t EndReads = 0;
    mutable std::vector<std::size_t> CalledSlots;

    std::function<bool()> EndOfStream() const override
    {
        const std::size_t slot = EndReads++;
        return [this, slot] {
            CalledSlots.push_back(slot);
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
    EXPECT_EQ(reader.ReadBlock(buffer, 8, ended), 2u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(host->EndReads, 3u);
    EXPECT_EQ(host->CalledSlots, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(WrappedStreamReader, MissingReaderOrCallableThrowsWhenCalled)
{
    const WrappedStreamReader missing(nullptr);
    EXPECT_THROW(missing.EndOfStream(), MissingObjectError);
    EXPECT_THROW(missing.ReadNext(), MissingObjectError);

    const WrappedStreamReader empty(std::make_shared<EmptyCallableReader>());
    EXPECT_THROW(empty.EndOfStream(), MissingObjectError);
    EXPECT_THROW(empty.ReadNext(), MissingObjectError);
}

TEST(WrappedStreamReader, KeepsTheHostsReaderAliveAsLongAsItExists)
{
    auto host = std::make_shared<FakeStreamReader>(u"a");
    std::weak_ptr<FakeStreamReader> watch = host;
    auto reader = std::make_shared<WrappedStreamReader>(std::move(host));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(reader->ReadNext(), u'a');
    reader.reset();
    EXPECT_TRUE(watch.expired());
}
