// The reader's rules for a tag's text after its "<", on their own: which
// name, which markers and what value a tag gives, however odd its text.

#include "settings/detail/TagText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace Tessaly::CorvaneUtils::Detail;

constexpr std::size_t None = WideString::npos;

WideString Wide(const char* ascii)
{
    WideString text;
    for (; *ascii != '\0'; ++ascii) {
        text.push_back(static_cast<WideChar>(*ascii));
    }
    return text;
}

TEST(TagText, NameIsTheFirstRunOfNonWhitespaceUpToANul)
{
    EXPECT_EQ(TagName(Wide("  Alpha index=\"0\"")), Wide("Alpha"));
    EXPECT_EQ(TagName(Wide("Beta")), Wide("Beta"));
    EXPECT_EQ(TagName(Wide("\t\n")), Wide(""));
    WideString withNul = Wide("Ga");
    withNul.push_back(0);
    withNul += Wide("mma size=\"1\"");
    EXPECT_EQ(TagName(withNul), Wide("Ga"));
}

TEST(TagText, EachMarkerIsFoundAtItsFirstOccurrence)
{
    struct Case {
        const char* tag;
        std::size_t size, index, value;
    };
    const Case cases[] = {
        {"A value=\"1\"", None, None, 9},
        {"A size=\"2\"", 8, None, None},
        {"A index=\"3\" size=\"4\"", 18, 9, None},
        // Only the first of a repeated marker counts.
        {"A value=\"x\" value=\"y\"", None, None, 9},
        // A marker needs '=' right before its quote.
        {"A value= \"1\" size=\"2\"", 19, None, None},
        // A longer word that ends in a marker's name is taken as that marker.
        {"A filesize=\"5\"", 12, None, None},
        {"A", None, None, None},
    };
    for (const Case& c : cases) {
        const TagMarkers markers = FindMarkers(Wide(c.tag));
        EXPECT_EQ(markers.size, c.size) << c.tag;
        EXPECT_EQ(markers.index, c.index) << c.tag;
        EXPECT_EQ(markers.value, c.value) << c.tag;
    }
}

TEST(TagText, NumbersReadAsAStreamReadsAnInt)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"12\"", 12},
        {" \t-7\"", -7},
        {"+3", 3},
        {"x\"", 0},
        {"-\"", 0},
        {"", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"5 6", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadNumberAt(Wide(c.text), 0), c.expected) << c.text;
    }
}

TEST(TagText, ValueRunsToTheLineEndAndIsCutAtItsLastQuote)
{
    struct Case {
        const char* tail;
        const char* value;
    };
    const Case cases[] = {
        {"1.5\"", "1.5"}, {"a \"b\" c\" /", "a \"b\" c"}, {"no quote", "no quote"}, {"first\"\nsecond\"", "first"},
        {"\"", ""},
    };
    for (const Case& c : cases) {
        const WideString tag = Wide("V value=\"") + Wide(c.tail);
        EXPECT_EQ(ValueTextAt(tag, 9), Wide(c.value)) << c.tail;
    }
}

// The reader's quick form for a tag of two quotes and no line feed gives the
// markers and value of the full scans, where a marker's quote is either one.
TEST(TagText, ATagOfTwoQuotesGivesWhatTheFullScansGive)
{
    const char* tags[] = {
        "A value=\"1\"/",
        "A value=\"\"/",
        "A size=\"2\"",
        "A index=\"3\"",
        "A value=\"x>y\" /",
        // The closing quote after a marker's name and '=' is a marker too.
        "A value=\"size=\"/",
        "A value=\"xindex=\"",
        "A x=\"value=\"",
        "A value=\"1\"size=\"",
        "A =\"1\"",
        "\"A\" value=",
        "A value= \"1\"",
        "A filevalue=\"7\"tail",
    };
    for (const char* text : tags) {
        const WideString tag = Wide(text);
        const std::size_t first = tag.find(Quote);
        const std::size_t last = tag.rfind(Quote);
        ASSERT_NE(first, last) << text;
        const TagMarkers full = FindMarkers(tag);
        const TagMarkers quick = MarkersAtQuotes(tag, first, last);
        EXPECT_EQ(quick.size, full.size) << text;
        EXPECT_EQ(quick.index, full.index) << text;
        EXPECT_EQ(quick.value, full.value) << text;
        for (const std::size_t begin : {full.size, full.index, full.value}) {
            if (begin != None) {
                EXPECT_EQ(ValueTextBeforeQuote(tag, begin, last), ValueTextAt(tag, begin)) << text;
            }
        }
    }
}

} // namespace
