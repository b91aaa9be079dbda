#include "platform/wmembuf.h"

#include <gtest/gtest.h>

using Tessaly::CorvaneUtils::wmembuf;
using Traits = WideStreamBuf::traits_type;

namespace {

const WideString Text = u"ab\u8000";

Traits::int_type Unit(WideChar c)
{
    return Traits::to_int_type(c);
}

TEST(wmembuf, ReadsTheRangeInPlaceAndThenReportsEndOfFile)
{
    wmembuf buffer(Text.data(), Text.data() + Text.size());
    EXPECT_EQ(buffer.in_avail(), 3);
    EXPECT_EQ(buffer.sbumpc(), Unit(u'a'));
    EXPECT_EQ(buffer.sbumpc(), Unit(u'b'));
    EXPECT_EQ(buffer.in_avail(), 1);
    EXPECT_EQ(buffer.sbumpc(), Unit(u'\u8000'));
    EXPECT_EQ(buffer.sgetc(), Traits::eof());
    EXPECT_EQ(buffer.sbumpc(), Traits::eof());
    EXPECT_EQ(buffer.sgetc(), Traits::eof()) << "no refill after the end";

    WideChar block[4] = {};
    wmembuf again(Text.data(), Text.data() + Text.size());
    EXPECT_EQ(again.sgetn(block, 4), 3);
    EXPECT_EQ(WideString(block, 3), Text);
}

TEST(wmembuf, AStreamOnItSeesTheEnd)
{
    wmembuf buffer(Text.data(), Text.data() + Text.size());
    WideIStream stream(&buffer);
    WideChar c = 0;
    for (WideChar expected : Text) {
        ASSERT_TRUE(stream.get(c));
        EXPECT_EQ(c, expected);
    }
    EXPECT_FALSE(stream.get(c));
    EXPECT_TRUE(stream.eof());
}

TEST(wmembuf, PositionIsUnknown)
{
    wmembuf buffer(Text.data(), Text.data() + Text.size());
    const auto unknown = WideStreamBuf::pos_type(WideStreamBuf::off_type(-1));
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), unknown);
    EXPECT_EQ(buffer.pubseekpos(0, std::ios_base::in), unknown);
    WideIStream stream(&buffer);
    EXPECT_EQ(stream.tellg(), unknown);
    EXPECT_EQ(buffer.sbumpc(), Unit(u'a')) << "a failed seek does not move";
}

TEST(wmembuf, PutsBackOnlyTheUnitJustRead)
{
    wmembuf buffer(Text.data(), Text.data() + Text.size());
    EXPECT_EQ(buffer.sungetc(), Traits::eof()) << "nothing before the start";
    EXPECT_EQ(buffer.sputbackc(u'x'), Traits::eof());

    EXPECT_EQ(buffer.sbumpc(), Unit(u'a'));
    EXPECT_EQ(buffer.sbumpc(), Unit(u'b'));
    EXPECT_EQ(buffer.sputbackc(u'x'), Traits::eof()) << "a different unit is refused";
    EXPECT_EQ(buffer.sgetc(), Unit(u'\u8000')) << "and the position stays";
    EXPECT_EQ(buffer.sputbackc(u'b'), Unit(u'b'));
    EXPECT_EQ(buffer.sungetc(), Unit(u'a'));
    EXPECT_EQ(buffer.sungetc(), Traits::eof());
    EXPECT_EQ(buffer.sbumpc(), Unit(u'a'));
    EXPECT_EQ(Text, u"ab\u8000") << "the text itself is never written";
}

TEST(wmembuf, WritingFails)
{
    wmembuf buffer(Text.data(), Text.data() + Text.size());
    EXPECT_EQ(buffer.sputc(u'x'), Traits::eof());
    EXPECT_EQ(buffer.sputn(u"xy", 2), 0);
    WideOStream out(&buffer);
    out.put(u'x');
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(buffer.sbumpc(), Unit(u'a'));
}

TEST(wmembuf, SyncAndSetbufChangeNothing)
{
    wmembuf buffer(Text.data(), Text.data() + Text.size());
    EXPECT_EQ(buffer.pubsync(), 0);
    WideChar other[2] = {u'x', u'y'};
    EXPECT_EQ(buffer.pubsetbuf(other, 2), &buffer);
    EXPECT_EQ(buffer.sbumpc(), Unit(u'a'));
}

TEST(wmembuf, AnEmptyRangeIsAtItsEndAtOnce)
{
    const WideChar* nothing = Text.data();
    wmembuf buffer(nothing, nothing);
    EXPECT_EQ(buffer.in_avail(), 0);
    EXPECT_EQ(buffer.sgetc(), Traits::eof());
    WideIStream stream(&buffer);
    WideChar c = 0;
    EXPECT_FALSE(stream.get(c));
    EXPECT_TRUE(stream.eof());

    wmembuf null(nullptr, nullptr);
    EXPECT_EQ(null.sbumpc(), Traits::eof());
}

} // namespace
