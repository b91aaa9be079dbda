#include "platform/MessageQuote.h"

#include <gtest/gtest.h>

#include <string>

namespace MessageQuote = Tessaly::CorvaneUtils::MessageQuote;

namespace {

struct QuoteCase {
    WideString Text;
    std::size_t MaxUnits;
    WideString InFinding;    // the UTF-16 form
    std::string InException; // the ASCII form
};

// Both forms escape what would break a line; only the ASCII form escapes
// the units beyond ASCII, and both cut long texts inside the quotes.
TEST(MessageQuote, FindingsKeepTheirUnitsAndExceptionsStayAscii)
{
    const QuoteCase cases[] = {
        {TANDREL_TEXT(""), 60, TANDREL_TEXT("\"\""), "\"\""},
        {TANDREL_TEXT("a\"b"), 60, TANDREL_TEXT("\"a\"b\""), "\"a\"b\""},
        {TANDREL_TEXT("line\nfeed\x7f"), 60, TANDREL_TEXT("\"line\\u000Afeed\\u007F\""), "\"line\\u000Afeed\\u007F\""},
        {TANDREL_TEXT("\u00e9\U0001F600"), 60, TANDREL_TEXT("\"\u00e9\U0001F600\""), "\"\\u00E9\\uD83D\\uDE00\""},
        {TANDREL_TEXT("abcdef"), 6, TANDREL_TEXT("\"abcdef\""), "\"abcdef\""},
        {TANDREL_TEXT("abcdefg"), 6, TANDREL_TEXT("\"abcdef...\""), "\"abcdef...\""},
    };
    for (const QuoteCase& c : cases) {
        WideString finding = TANDREL_TEXT("x ");
        MessageQuote::AppendQuoted(finding, c.Text, c.MaxUnits);
        EXPECT_EQ(finding, TANDREL_TEXT("x ") + c.InFinding) << c.InException;
        EXPECT_EQ(MessageQuote::QuotedAscii(c.Text, c.MaxUnits), c.InException);
    }
}

} // namespace
