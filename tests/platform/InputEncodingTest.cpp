/*
 * Feeds raw bytes to the encoding checks and compares the messages they give. UnreadableEncoding
 * judges the first bytes of an input and returns an empty string when it has no objection. A
 * failed DecodeTextFile throws, and DecodeErrorDetail adds the line, the column and sometimes an
 * encoding hint to that exception's message. TextPosition counts lines and columns as text
 * arrives, and its result must not depend on how the text is cut into blocks.
 */
#include "platform/InputEncoding.h"

#include <gtest/gtest.h>

#include <string>

using Tessaly::CorvaneUtils::InputEncoding::DecodeErrorDetail;
using Tessaly::CorvaneUtils::InputEncoding::TextPosition;
using Tessaly::CorvaneUtils::InputEncoding::UnreadableEncoding;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

namespace {

// The size is passed because several inputs hold NUL bytes. A string built from the pointer alone
// would end at the first one, so "<\0?\0" would shrink to "<".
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
            // Offset 0 means that the message starts with the expected text; whatever follows is
            // left open. If the text is missing, find gives npos and the check fails as well.
            EXPECT_EQ(0u, message.find(c.Message)) << message;
        }
    }
}

TEST(InputEncodingTest, LooksOnlyAtTheFirstBytes)
{
    // UTF-8 whose NULs start after the sniffed bytes.
    std::string text(64, 'a');
    // 64 letters and 32 pairs make 128 bytes, with the first NUL at offset 65. Every second byte
    // of the tail is NUL, the pattern the test above reports as UTF-16 when it stands at the
    // start.
    for (int i = 0; i < 32; ++i) {
        text += std::string("a\0", 2);
    }
    EXPECT_EQ("", UnreadableEncoding(text));
}

// The detail of the failure to decode `bytes`.
std::string DetailOf(const std::string& bytes)
{
    try {
        Utf8::DecodeTextFile(bytes);
    } catch (const Utf8::DecodeError& error) {
        // The exception knows the reason and the byte offset; the bytes are passed again so that
        // the line and column can be worked out from them.
        return error.what() + DecodeErrorDetail(error, bytes);
    }
    return "decodes";
}

TEST(InputEncodingTest, ADecodeErrorSaysItsLineAndColumnAndALatin1Text)
{
    const std::string hint = ": the text looks like Latin-1 or Windows-1252, not UTF-8: save it as UTF-8";
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Message;
    } cases[] = {
        {"latin-1", "<a/>\n<Name value=\"W\xE4rme\"/>\n", "invalid UTF-8 at byte offset 19 (line 2, column 15)" + hint},
        {"windows-1252 euro sign", "x \x80 y", "invalid UTF-8 at byte offset 2 (line 1, column 3)" + hint},
        {"columns count code points", "\xC3\xA4\xC3\xA4\xFF",
         "invalid UTF-8 at byte offset 4 (line 1, column 3)" + hint},
        {"the byte-order mark is no column",
         "\xEF\xBB\xBF"
         "ab\xE4!",
         "invalid UTF-8 at byte offset 5 (line 1, column 3)" + hint},
        // UTF-8 that goes wrong inside a sequence is not another encoding.
        {"cut-off sequence", "a\n\xE2\x82x", "invalid UTF-8 at byte offset 2 (line 2, column 1)"},
        {"cut off at the end", "a\xE2\x82", "incomplete UTF-8 sequence at byte offset 1 (line 1, column 2)"},
        // Neither is binary: control characters after the byte.
        {"binary", std::string("\xE4\x01\x02\0", 4), "invalid UTF-8 at byte offset 0 (line 1, column 1)"},
        {"utf-16 has no lines of bytes", std::string("\xFF\xFEx\0y", 5),
         "incomplete UTF-16 code unit at byte offset 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Message, DetailOf(c.Bytes));
    }
}

TEST(InputEncodingTest, APositionFedInBlocksIsThatOfTheWholeText)
{
    const std::string text = "ab\ncd\xC3\xA4\nef\xC3\xA4gh";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (std::size_t second = cut; second <= text.size(); ++second) {
            TextPosition pieces;
            pieces.Advance(std::string_view(text).substr(0, cut));
            pieces.Advance(std::string_view(text).substr(cut, second - cut));
            pieces.Advance(std::string_view(text).substr(second));
            EXPECT_EQ(3u, pieces.Line()) << cut << " " << second;
            EXPECT_EQ(6u, pieces.Column()) << cut << " " << second;
        }
    }
}

} // namespace
