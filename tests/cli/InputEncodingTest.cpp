/*
 * Checks which inputs are refused by their first bytes as UTF-32 or as UTF-16 without a byte-order
 * mark, and that readable ones give an empty message. A table pairs raw bytes with the expected
 * start of the message, and a separate test bounds how far the check looks.
 */
#include "InputEncoding.h"

#include <gtest/gtest.h>

#include <string>

using TandrelTool::UnreadableEncoding;

namespace {

// The size is passed because the texts hold NULs, where building a string from the pointer alone
// would stop.
std::string Bytes(const char* text, std::size_t size)
{
    return std::string(text, size);
}

TEST(InputEncodingTest, RefusesUtf32AndUtf16WithoutAByteOrderMark)
{
    const std::string utf32 = "the input is UTF-32 (byte-order mark ";
    const std::string utf16 = "the input looks like UTF-16 without a byte-order mark";
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Message; // its start; empty: readable
    } cases[] = {
        {"utf-32 le", Bytes("\xFF\xFE\0\0<\0\0\0", 8), utf32 + "FF FE 00 00)"},
        {"utf-32 be", Bytes("\0\0\xFE\xFF\0\0\0<", 8), utf32 + "00 00 FE FF)"},
        {"utf-16 le without bom", Bytes("<\0?\0x\0m\0l\0", 10), utf16},
        {"utf-16 be without bom", Bytes("\0<\0?\0x\0m\0l", 10), utf16},
        {"utf-32 le without bom", Bytes("<\0\0\0?\0\0\0", 8), utf16},
        {"odd length", Bytes("<\0s\0e", 5), utf16},
        {"utf-16 le with bom", Bytes("\xFF\xFE<\0?\0", 6), ""},
        {"utf-16 be with bom", Bytes("\xFE\xFF\0<\0?", 6), ""},
        {"utf-8", "<?xml version=\"1.0\"?>", ""},
        {"utf-8 with bom", "\xEF\xBB\xBF<settings>", ""},
        {"a NUL later in utf-8", Bytes("<settings>\0", 11), ""},
        {"a single unit", Bytes("<\0", 2), ""},
        {"only NULs", Bytes("\0\0\0\0\0\0", 6), ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string message = UnreadableEncoding(c.Bytes);
        if (c.Message.empty()) {
            EXPECT_EQ("", message);
        } else {
            // Position 0 means the message starts with the expected text; what follows it is left
            // open.
            EXPECT_EQ(0u, message.find(c.Message)) << message;
        }
    }
}

TEST(InputEncodingTest, LooksOnlyAtTheFirstBytes)
{
    // UTF-8 whose NULs start after the sniffed bytes.
    std::string text(64, 'a');
    // The first NUL lands at offset 65, after 64 letters and the first "a" of a pair. From there
    // on the bytes look just like UTF-16, so a check that read further would refuse the text.
    for (int i = 0; i < 32; ++i) {
        text += std::string("a\0", 2);
    }
    EXPECT_EQ("", UnreadableEncoding(text));
}

} // namespace
