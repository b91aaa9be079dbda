/*
 * Checks the scans over UTF-16 text that look for special units, count them, mask them or narrow
 * ASCII to bytes. The pointer scans share one helper, which is given units that must stop a scan
 * and units it must pass over, mostly direct neighbours of the ranges' ends. The mask tests tie
 * bit numbers to positions, and the last test bounds how far narrowing may go.
 */
#include "platform/UnitScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace Tessaly::CorvaneUtils::UnitScan;

// Every position of the unit in texts of several lengths, so that both the
// eight-unit steps and the tail meet it.
template <class Scan> void ExpectFoundEverywhere(Scan scan, WideChar unit, bool found)
{
    // Length 19 is two steps of eight and a tail of three, so a unit at 8 opens the second step
    // and one at 17 lies in the tail. The filler 7 must be a unit that the scan under test passes
    // over, or the hit would come too early. A scan without a match returns the end, not null.
    for (std::size_t length = 1; length <= 19; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            WideString text(length, u'7');
            text[at] = unit;
            const WideChar* hit = scan(text.data(), text.data() + text.size());
            EXPECT_EQ(hit, found ? text.data() + at : text.data() + text.size())
                << "unit " << static_cast<unsigned>(unit) << " at " << at << " of " << length;
        }
    }
}

TEST(UnitScan, FindsEveryUnitThatMayBreakXmlContent)
{
    for (const WideChar unit :
         std::initializer_list<WideChar>{u'<', u'>', u'&', u'"', WideChar(0), WideChar(8), WideChar(0x0E),
                                         WideChar(0x1F), WideChar(0xFFFE), WideChar(0xFFFF)}) {
        ExpectFoundEverywhere(FindXmlContentSpecial, unit, true);
    }
    // The range 9 to 13 passes whole, \v and \f included, as does the surrogate 0xD83D, so the
    // result alone tells a caller nothing about these. The signs = and ? enclose > in code order,
    // and 0xFFFD is the last unit before the two that stop.
    for (const WideChar unit :
         std::initializer_list<WideChar>{u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'=', u'?', u'a', WideChar(0x7F),
                                         WideChar(0xD83D), WideChar(0xFFFD)}) {
        ExpectFoundEverywhere(FindXmlContentSpecial, unit, false);
    }
}

TEST(UnitScan, FindsEveryUnitThatMayBreakAnAttributeValue)
{
    // Unlike in content, tab, line feed and carriage return stop this scan: an XML parser turns
    // them into spaces when they stand unescaped in an attribute value.
    for (const WideChar unit : std::initializer_list<WideChar>{u'<', u'>', u'&', u'"', WideChar(0), u'\t', u'\n', u'\r',
                                                               WideChar(0x1F), WideChar(0xFFFE), WideChar(0xFFFF)}) {
        ExpectFoundEverywhere(FindMarkupOrControl, unit, true);
    }
    for (const WideChar unit : std::initializer_list<WideChar>{u' ', u'\'', u'=', u'?', u'a', WideChar(0x7F),
                                                               WideChar(0x80), WideChar(0xD83D), WideChar(0xFFFD)}) {
        ExpectFoundEverywhere(FindMarkupOrControl, unit, false);
    }
}

TEST(UnitScan, FindsEveryUnitThatIsNoAsciiNameUnit)
{
    // The first six units lie just outside the accepted ranges, such as @ before A and ; after the
    // colon. 0x141 has the low byte of A, so a test of the low byte alone would miss it. 0xB7 and
    // 0xE9 may stand in XML names but still stop the scan, as they are not ASCII.
    for (const WideChar unit :
         std::initializer_list<WideChar>{u'@', u'[', u'`', u'{', u'/', u';', u' ', u'!', WideChar(0), WideChar(0x7F),
                                         WideChar(0xB7), WideChar(0xE9), WideChar(0x141), WideChar(0xFF21)}) {
        ExpectFoundEverywhere(FindNonAsciiNameUnit, unit, true);
    }
    // Digits, hyphen and full stop pass at the first position too, so whether a name may start
    // with them is not decided here.
    for (const WideChar unit :
         std::initializer_list<WideChar>{u'a', u'z', u'A', u'Z', u'0', u'9', u'_', u':', u'-', u'.'}) {
        ExpectFoundEverywhere(FindNonAsciiNameUnit, unit, false);
    }
}

TEST(UnitScan, FindsEveryUnitThatIsNoDigitNorWhitespace)
{
    // In 0x3030 both bytes are the code of the digit 0, which catches a comparison made by bytes
    // instead of units; 0xFF10 is the fullwidth zero, no decimal digit here.
    for (const WideChar unit : std::initializer_list<WideChar>{u'/', u':', u'-', u'.', u'a', WideChar(0), WideChar(8),
                                                               WideChar(0x0E), WideChar(0x1F), WideChar(0x21),
                                                               WideChar(0x3030), WideChar(0xFF10), WideChar(0xFFFF)}) {
        ExpectFoundEverywhere(FindNonDecimal, unit, true);
    }
    for (const WideChar unit : std::initializer_list<WideChar>{u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'0', u'9'}) {
        ExpectFoundEverywhere(FindNonDecimal, unit, false);
    }
}

TEST(UnitScan, FindsEveryWhitespaceUnitOrNul)
{
    for (const WideChar unit : std::initializer_list<WideChar>{u' ', u'\t', u'\n', u'\v', u'\f', u'\r', WideChar(0)}) {
        ExpectFoundEverywhere(FindSpaceOrNul, unit, true);
        // NUL is the one unit of this list on which the two scans differ.
        ExpectFoundEverywhere(FindSpace, unit, unit != 0);
    }
    // Only ASCII whitespace counts: 0x85, 0xA0 and 0x3000 are spaces in Unicode but are passed
    // over.
    for (const WideChar unit :
         std::initializer_list<WideChar>{WideChar(1), WideChar(8), WideChar(0x0E), WideChar(0x1F), u'!', WideChar(0x85),
                                         WideChar(0xA0), WideChar(0x3000), WideChar(0xFFFF)}) {
        ExpectFoundEverywhere(FindSpaceOrNul, unit, false);
        ExpectFoundEverywhere(FindSpace, unit, false);
    }
}

TEST(UnitScan, CountsEveryMatch)
{
    // Length 0 checks the empty range. A feed at each third unit shifts its place from step to
    // step; length 40 holds 14.
    for (std::size_t length = 0; length <= 40; ++length) {
        WideString text;
        std::size_t expected = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const bool feed = i % 3 == 0;
            text.push_back(feed ? u'\n' : u'x');
            expected += feed ? 1 : 0;
        }
        EXPECT_EQ(Count(text.data(), text.data() + text.size(), u'\n'), expected) << length;
    }
}

// Each special, and a unit next to one, at each position of a run; a run
// of two specials has both bits.
TEST(UnitScan, MasksEveryTagSpecialOfARun)
{
    const std::initializer_list<WideChar> specials{u'>', u'"', u'\n'};
    // 0x3E3E, 0x2222 and 0x0A0A repeat a special's code in both bytes, so they would match if
    // bytes were compared.
    const std::initializer_list<WideChar> others{u'<',
                                                 u'=',
                                                 u'\'',
                                                 u'\r',
                                                 u'\t',
                                                 WideChar(0),
                                                 WideChar(0x3E3E),
                                                 WideChar(0x2222),
                                                 WideChar(0x0A0A),
                                                 WideChar(0xFFFF)};
    for (std::size_t at = 0; at < TagSpecialRun; ++at) {
        for (const WideChar unit : specials) {
            WideString text(TagSpecialRun, u'7');
            text[at] = unit;
            EXPECT_EQ(TagSpecialMask(text.data()), 1u << at) << static_cast<unsigned>(unit) << " at " << at;
            EXPECT_EQ(LowestBit(TagSpecialMask(text.data())), at);
            // The second special goes to the mirrored position: at 0 it is the run's last unit.
            // Should both positions coincide, the OR below still gives the one bit.
            text[TagSpecialRun - 1 - at] = u'"';
            const unsigned both = (1u << at) | (1u << (TagSpecialRun - 1 - at));
            EXPECT_EQ(TagSpecialMask(text.data()), both) << static_cast<unsigned>(unit) << " at " << at;
        }
        for (const WideChar unit : others) {
            WideString text(TagSpecialRun, u'7');
            text[at] = unit;
            EXPECT_EQ(TagSpecialMask(text.data()), 0u) << static_cast<unsigned>(unit) << " at " << at;
        }
    }
}

// The wide mask is the four runs' masks side by side.
TEST(UnitScan, MasksEveryTagSpecialOfAWideRun)
{
    for (std::size_t at = 0; at < WideTagSpecialRun; ++at) {
        for (const WideChar unit : {u'>', u'"', u'\n'}) {
            WideString text(WideTagSpecialRun, u'7');
            text[at] = unit;
            // The one is 64 bits wide because a 32-bit 1u could only be shifted to positions below
            // 32.
            EXPECT_EQ(WideTagSpecialMask(text.data()), std::uint64_t{1} << at)
                << static_cast<unsigned>(unit) << " at " << at;
            EXPECT_EQ(LowestBit(WideTagSpecialMask(text.data())), at);
            text[WideTagSpecialRun - 1] = u'>';
            EXPECT_EQ(LowestBit(WideTagSpecialMask(text.data())), at);
        }
        // These two units come directly before > in code order, so a range test that is off by one
        // would set bits here.
        WideString text(WideTagSpecialRun, u'<');
        text[at] = u'=';
        EXPECT_EQ(WideTagSpecialMask(text.data()), 0u);
    }
}

} // namespace

// A run narrows whole steps of ASCII only, stopping before the step that
// holds a unit above U+007F, and blanks controls; what it leaves is the
// caller's. Without SIMD it narrows nothing, which is also what it says.
TEST(UnitScan, NarrowsTheAsciiStepsBeforeTheFirstUnitThatIsNot)
{
    const WideChar units[] = {0x80, 0xE9, 0x3000, 0xD800};
    for (const WideChar unit : units) {
        for (std::size_t length = 0; length <= 27; ++length) {
            // When at equals length, no unit is replaced and the text is all ASCII.
            for (std::size_t at = 0; at <= length; ++at) {
                WideString text;
                for (std::size_t i = 0; i < length; ++i) {
                    text.push_back(static_cast<WideChar>(i % 3 == 0 ? u'\t' : i % 3 == 1 ? u'a' : 0x7F));
                }
                if (at < length) {
                    text[at] = unit;
                }
                std::string out(length, '?');
                const std::size_t narrowed = NarrowAsciiRun(text.data(), text.size(), out.data());
                // The limit is the start of the step that holds the unit: at 13 gives 8, at 7
                // gives 0, and 27 ASCII units give 24. It is an upper bound, so narrowing nothing
                // passes. The assertion also keeps the loop below inside out.
                ASSERT_LE(narrowed, at / 8 * 8);
                ASSERT_EQ(narrowed % 8, 0u);
                for (std::size_t i = 0; i < narrowed; ++i) {
                    EXPECT_EQ(out[i], i % 3 == 1 ? 'a' : ' ') << i;
                }
            }
        }
    }
}
