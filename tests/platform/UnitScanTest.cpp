#include "platform/UnitScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tessaly::CorvaneUtils::UnitScan;

// Every position of the unit in texts of several lengths, so that both the
// eight-unit steps and the tail meet it.
template <class Scan> void ExpectFoundEverywhere(Scan scan, WideChar unit, bool found)
{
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
    for (const WideChar unit :
         std::initializer_list<WideChar>{u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'=', u'?', u'a', WideChar(0x7F),
                                         WideChar(0xD83D), WideChar(0xFFFD)}) {
        ExpectFoundEverywhere(FindXmlContentSpecial, unit, false);
    }
}

TEST(UnitScan, FindsEveryUnitThatMayBreakAnAttributeValue)
{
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
    for (const WideChar unit :
         std::initializer_list<WideChar>{u'@', u'[', u'`', u'{', u'/', u';', u' ', u'!', WideChar(0), WideChar(0x7F),
                                         WideChar(0xB7), WideChar(0xE9), WideChar(0x141), WideChar(0xFF21)}) {
        ExpectFoundEverywhere(FindNonAsciiNameUnit, unit, true);
    }
    for (const WideChar unit :
         std::initializer_list<WideChar>{u'a', u'z', u'A', u'Z', u'0', u'9', u'_', u':', u'-', u'.'}) {
        ExpectFoundEverywhere(FindNonAsciiNameUnit, unit, false);
    }
}

TEST(UnitScan, FindsEveryUnitThatIsNoDigitNorWhitespace)
{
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
        ExpectFoundEverywhere(FindSpace, unit, unit != 0);
    }
    for (const WideChar unit :
         std::initializer_list<WideChar>{WideChar(1), WideChar(8), WideChar(0x0E), WideChar(0x1F), u'!', WideChar(0x85),
                                         WideChar(0xA0), WideChar(0x3000), WideChar(0xFFFF)}) {
        ExpectFoundEverywhere(FindSpaceOrNul, unit, false);
        ExpectFoundEverywhere(FindSpace, unit, false);
    }
}

TEST(UnitScan, CountsEveryMatch)
{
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

} // namespace

// A run narrows whole steps of ASCII only, stopping before the step that
// holds a unit above U+007F, and blanks controls; what it leaves is the
// caller's. Without SIMD it narrows nothing, which is also what it says.
TEST(UnitScan, NarrowsTheAsciiStepsBeforeTheFirstUnitThatIsNot)
{
    const WideChar units[] = {0x80, 0xE9, 0x3000, 0xD800};
    for (const WideChar unit : units) {
        for (std::size_t length = 0; length <= 27; ++length) {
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
                ASSERT_LE(narrowed, at / 8 * 8);
                ASSERT_EQ(narrowed % 8, 0u);
                for (std::size_t i = 0; i < narrowed; ++i) {
                    EXPECT_EQ(out[i], i % 3 == 1 ? 'a' : ' ') << i;
                }
            }
        }
    }
}
