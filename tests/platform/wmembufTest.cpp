/*
 * Puts a stream buffer over text owned by the caller and checks that both see the same place in
 * it. Reading through a stream moves Next, and Consume moves what the stream reads next, while End
 * stays fixed. The text must outlive the buffer, which points into it instead of copying. At the
 * end of the range nothing is refilled, so reads give eof.
 */
#include "platform/wmembuf.h"

#include <gtest/gtest.h>

using Tessaly::CorvaneUtils::wmembuf;
using Traits = WideStreamBuf::traits_type;

namespace {

// The buffer's read calls return int_type, which has room for eof besides the units, so expected
// units are converted before comparing.
Traits::int_type Unit(WideChar c)
{
    return Traits::to_int_type(c);
}

TEST(wmembuf, ReadsTheTextWhereItLies)
{
    WideString text = TANDREL_TEXT("ab\u8000");
    wmembuf buffer(text.data(), text.data() + text.size());
    EXPECT_EQ(buffer.Next(), text.data());
    EXPECT_EQ(buffer.End(), text.data() + text.size());
    // No copy was taken: the buffer sees the owner's units.
    text[0] = u'x';
    EXPECT_EQ(buffer.sbumpc(), Unit(u'x'));
}

TEST(wmembuf, NextFollowsWhatAStreamReads)
{
    const WideString text = TANDREL_TEXT("ab\u8000");
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    WideChar c = 0;
    // The stream keeps no units of its own: get takes one from the buffer, and Next moves by
    // exactly one.
    ASSERT_TRUE(stream.get(c));
    EXPECT_EQ(c, u'a');
    EXPECT_EQ(buffer.Next(), text.data() + 1);
    EXPECT_EQ(buffer.End(), text.data() + text.size()) << "the end does not move";
}

TEST(wmembuf, ConsumedUnitsAreReadForTheStreamToo)
{
    const WideString text = TANDREL_TEXT("ab\u8000");
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);

    buffer.Consume(0);
    EXPECT_EQ(buffer.Next(), text.data());
    buffer.Consume(2);
    EXPECT_EQ(buffer.Next(), text.data() + 2);
    // Two of the three units are consumed, which leaves one to read.
    EXPECT_EQ(buffer.in_avail(), 1);
    WideChar c = 0;
    ASSERT_TRUE(stream.get(c));
    EXPECT_EQ(c, u'\u8000');

    // Consuming nothing is allowed at the end as well and moves nothing.
    buffer.Consume(0);
    EXPECT_EQ(buffer.Next(), buffer.End());
    EXPECT_FALSE(stream.get(c));
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(buffer.sgetc(), Traits::eof()) << "nothing refills it";
}

// What wmembuf leaves to its base, in one place: a stream on it cannot tell
// its position or write, and puts back only the unit just read.
TEST(wmembuf, AStreamOnItKeepsTheBaseBehaviour)
{
    const WideString text = TANDREL_TEXT("ab");
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    // The base class answers a position request with -1, its sign of failure.
    EXPECT_EQ(stream.tellg(), WideStreamBuf::pos_type(WideStreamBuf::off_type(-1)));
    WideChar c = 0;
    ASSERT_TRUE(stream.get(c));
    // The unit before the read position is 'a', so putting back 'x' would need a write and is
    // refused. Putting back 'a' below just steps the position back to the start.
    EXPECT_EQ(buffer.sputbackc(u'x'), Traits::eof());
    EXPECT_EQ(buffer.sputbackc(u'a'), Unit(u'a'));
    EXPECT_EQ(buffer.Next(), text.data());
    EXPECT_EQ(buffer.sputc(u'x'), Traits::eof());
    EXPECT_EQ(text, TANDREL_TEXT("ab"));
}

TEST(wmembuf, AnEmptyRangeIsAtItsEndAtOnce)
{
    const WideString text = TANDREL_TEXT("x");
    // Begin and end are equal, so the 'x' that lies there is outside the range and must not be
    // read.
    wmembuf buffer(text.data(), text.data());
    EXPECT_EQ(buffer.Next(), buffer.End());
    EXPECT_EQ(buffer.sgetc(), Traits::eof());
    WideIStream stream(&buffer);
    WideChar c = 0;
    EXPECT_FALSE(stream.get(c));
    EXPECT_TRUE(stream.eof());

    // Two null pointers are an empty range as well: nothing is dereferenced and the first read
    // gives eof.
    wmembuf null(nullptr, nullptr);
    EXPECT_EQ(null.Next(), null.End());
    EXPECT_EQ(null.sbumpc(), Traits::eof());
}

} // namespace
