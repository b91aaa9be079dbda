/*
 * Tests the conversions between encoded bytes and wide text, in both directions. One table of byte
 * strings, each with its expected units or error message, runs through DecodeTextFile in a single
 * call and then through a TextDecoder fed in pieces, so both have to agree down to the byte offset
 * in the message. The encoding tests compare against fixed bytes or against the same units encoded
 * one at a time. Two tests also move an unusual unit or sequence through every position of an
 * ASCII run, because code that works in steps of several units can go wrong at a step's edges.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Tessaly::CorvaneUtils::Utf8;

namespace {

// One input for the decoder with its outcome. Where Error is set, Units is not compared, so those
// rows leave it empty. Bytes owns its length because several inputs hold NUL bytes; such rows pass
// the count to the std::string constructor, as a bare literal would end at its first NUL.
struct DecodingCase {
    const char* Name;
    std::string Bytes;
    WideString Units;                 // when it decodes
    std::optional<std::string> Error; // the message when it does not
};

// An error names the first byte of the sequence that fails, not the byte where the failure shows:
// in "ab\xE2\x82x" the x is wrong at 4, but the offset is 2. Offsets count from the start of the
// file, mark included, so a\x80 after the three-byte mark fails at 3 + 1 = 4. That row's literal
// is split in two because the a would otherwise be read as one more hex digit of \xBF.
const DecodingCase Cases[] = {
    {"empty", "", TANDREL_TEXT(""), {}},
    {"ascii", "<a/>\n", TANDREL_TEXT("<a/>\n"), {}},
    {"utf8 bom dropped", "\xEF\xBB\xBFx", TANDREL_TEXT("x"), {}},
    {"utf8 bom alone", "\xEF\xBB\xBF", TANDREL_TEXT(""), {}},
    {"bom later is a character", "x\xEF\xBB\xBF", TANDREL_TEXT("x\uFEFF"), {}},
    {"two-byte", "\xC3\xA9", TANDREL_TEXT("\u00E9"), {}},
    {"three-byte", "\xE2\x82\xAC", TANDREL_TEXT("\u20AC"), {}},
    {"four-byte becomes a pair", "\xF0\x9F\x98\x80", TANDREL_TEXT("\U0001F600"), {}},
    {"NUL kept", std::string("a\0b", 3), WideString(TANDREL_TEXT("a\0b"), 3), {}},
    {"lone high surrogate as three bytes", "\xED\xA0\x80", WideString(1, 0xD800), {}},
    {"lone low surrogate as three bytes", "x\xED\xBF\xBF", WideString{u'x', 0xDFFF}, {}},
    {"pair as two three-byte sequences", "\xED\xA0\xBD\xED\xB8\x80", WideString{0xD83D, 0xDE00}, {}},
    {"utf16 le", std::string("\xFF\xFE<\0\xAC\x20", 6), TANDREL_TEXT("<\u20AC"), {}},
    {"utf16 be", std::string("\xFE\xFF\0<\x20\xAC", 6), TANDREL_TEXT("<\u20AC"), {}},
    {"utf16 bom alone", "\xFF\xFE", TANDREL_TEXT(""), {}},
    {"utf16 keeps unpaired surrogates", std::string("\xFF\xFE\x00\xD8", 4), WideString(1, 0xD800), {}},
    {"utf16 odd length", std::string("\xFF\xFEx\0y", 5), TANDREL_TEXT(""),
     "incomplete UTF-16 code unit at byte offset 4"},
    {"stray continuation", "ab\x80", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 2"},
    {"overlong two-byte", "\xC0\xAF", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 0"},
    {"overlong three-byte", "\xE0\x80\xAF", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 0"},
    {"overlong four-byte", "\xF0\x80\x80\xAF", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 0"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 0"},
    {"lead byte F5", "\xF5\x80\x80\x80", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 0"},
    {"lead byte FF", "x\xFF", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 1"},
    {"bad third byte", "ab\xE2\x82x", TANDREL_TEXT(""), "invalid UTF-8 at byte offset 2"},
    {"cut off at the end", "ok\xE2\x82", TANDREL_TEXT(""), "incomplete UTF-8 sequence at byte offset 2"},
    {"offset counts the bom",
     "\xEF\xBB\xBF"
     "a\x80",
     TANDREL_TEXT(""), "invalid UTF-8 at byte offset 4"},
};

TEST(Utf8, TextFileDecodesOrNamesTheOffendingByte)
{
    for (const DecodingCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        if (c.Error) {
            try {
                DecodeTextFile(c.Bytes);
                // Reached only when nothing was thrown. The checks sit in the catch block, so
                // without this a decoder that accepts bad bytes would pass.
                ADD_FAILURE() << "decoded";
            } catch (const DecodeError& error) {
                EXPECT_EQ(*c.Error, error.what());
                // The parts a binding takes apart (Python's UnicodeDecodeError).
                EXPECT_EQ(*c.Error, error.Reason() + " at byte offset " + std::to_string(error.Offset()));
            }
        } else {
            EXPECT_EQ(c.Units, DecodeTextFile(c.Bytes));
        }
    }
}

// The decoder fed `piece` bytes at a time with room for `room` units a
// call, as the tool's stream reader feeds it from the file.
WideString DecodeInPieces(const std::string& bytes, std::size_t piece, std::size_t room)
{
    // One decoder serves the whole text, as it has to remember what earlier calls consumed: the
    // mark is dropped only at the very start, and error offsets count from there although pending
    // keeps losing its front.
    TextDecoder decoder;
    WideString text;
    std::string pending;
    std::size_t next = 0;
    for (;;) {
        // Both piece and room must be at least 1. With piece 0 a non-empty input would never
        // advance, and with room 0 the test written < room could never end the inner loop.
        const std::size_t take = std::min(piece, bytes.size() - next);
        pending.append(bytes, next, take);
        next += take;
        // Tells the decoder that no more bytes will come, which turns a sequence still waiting for
        // its rest into an error. An empty input is last on the first turn, so the decoder is
        // still called once.
        const bool last = next == bytes.size();
        for (;;) {
            WideString out(room, WideChar(0));
            std::size_t used = 0;
            const std::size_t written = decoder.Decode(pending, last, out.data(), room, used);
            text.append(out, 0, written);
            // Bytes the decoder did not use stay at the front of pending, and the next piece is
            // appended behind them.
            pending.erase(0, used);
            // A full output may mean that more units are waiting, so only a call that leaves room
            // ends the loop. With room 1 the pair D83D DE00 fills two calls, and a third that
            // writes nothing ends it.
            if (written < room) {
                break;
            }
        }
        if (last) {
            return text;
        }
    }
}

TEST(Utf8, TextFileDecodedInBlocksGivesTheSameUnitsAndErrors)
{
    for (const DecodingCase& c : Cases) {
        // The sizes cut sequences at different bytes and pairs between their halves. 64 is longer
        // than any input in the table, so there the bytes arrive at once and only the room of 2
        // splits the work.
        for (const auto& [piece, room] : {std::pair<std::size_t, std::size_t>{1, 1}, {2, 3}, {3, 1}, {64, 2}}) {
            SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece) + " bytes, room " +
                         std::to_string(room));
            if (c.Error) {
                try {
                    DecodeInPieces(c.Bytes, piece, room);
                    ADD_FAILURE() << "decoded";
                } catch (const DecodeError& error) {
                    EXPECT_EQ(*c.Error, error.what());
                }
            } else {
                EXPECT_EQ(c.Units, DecodeInPieces(c.Bytes, piece, room));
            }
        }
    }
}

TEST(Utf8, CodePointsJoinAPairAndKeepAnUnpairedSurrogate)
{
    // The pair D83D DE00 is U+1F600 and becomes four bytes. DC00 comes right after it, so the
    // encoder must not join it to a pair already complete, and the closing D800 is a high
    // surrogate with no next unit to look at. Both unpaired ones take three bytes.
    const WideString text{u'a', 0x00E9, 0xD83D, 0xDE00, 0xDC00, u'z', 0xD800};
    const std::string bytes = EncodeCodePoints(text);
    EXPECT_EQ("a\xC3\xA9\xF0\x9F\x98\x80\xED\xB0\x80z\xED\xA0\x80", bytes);
    EXPECT_EQ(text, Decode(bytes));
}

TEST(Utf8, CodeUnitsAreEncodedEachOnItsOwn)
{
    // Unlike EncodeCodePoints, this encoding never looks at a neighbour: D83D DE00 gives six bytes
    // here and four there. A NUL is a single zero byte, not the overlong C0 80.
    const struct {
        WideString units;
        std::string bytes;
    } cases[] = {
        {TANDREL_TEXT("a<\n"), "a<\n"},
        {WideString(1, 0), std::string(1, '\0')},
        {TANDREL_TEXT("\u00E9\u07FF"), "\xC3\xA9\xDF\xBF"},
        {TANDREL_TEXT("\u20AC\uFFFF"), "\xE2\x82\xAC\xEF\xBF\xBF"},
        {WideString{0xD83D, 0xDE00}, "\xED\xA0\xBD\xED\xB8\x80"}, // a pair stays two units
        {WideString{u'x', 0xDC00}, "x\xED\xB0\x80"},
    };
    // Shared by all the cases, so output that depended on an earlier Append would show up as a
    // mismatch.
    CodeUnitEncoder encoder;
    for (const auto& c : cases) {
        std::string bytes = "kept:";
        ASSERT_TRUE(encoder.Append(c.units.data(), c.units.size(), bytes));
        EXPECT_EQ(bytes, "kept:" + c.bytes) << "appends to what is there";
        EXPECT_EQ(Decode(c.bytes), c.units);
    }
}

TEST(Utf8, CodeUnitEncoderGivesTheSameBytesAcrossItsBlocks)
{
    // Runs of non-ASCII units longer than the encoder's block, between ASCII.
    WideString text;
    // Out of each 700 units, 600 are non-ASCII and 100 are letters. The modulus keeps the first
    // kind between 0x80 and 0xFF7F, so it neither drops into ASCII nor overflows a 16-bit unit.
    // Steps of 37 cross the encoded lengths: i = 51 gives 0x7DF, two bytes, and i = 52 gives
    // 0x804, three. Surrogates occur too, from i = 1492 with 0xD824.
    for (unsigned i = 0; i < 3000; ++i) {
        text.push_back(static_cast<WideChar>(i % 700 < 600 ? 0x80 + (i * 37) % 0xFF00 : u'a' + i % 26));
    }
    CodeUnitEncoder encoder;
    std::string unitByUnit;
    for (const WideChar unit : text) {
        ASSERT_TRUE(encoder.Append(&unit, 1, unitByUnit));
    }
    std::string whole;
    ASSERT_TRUE(encoder.Append(text.data(), text.size(), whole));
    EXPECT_EQ(whole, unitByUnit);
    EXPECT_EQ(Decode(whole), text);
}

} // namespace

// Each unit on its own, the plain way, to hold the fast paths against.
std::string EncodeUnitByUnit(const WideString& text)
{
    std::string bytes;
    CodeUnitEncoder encoder;
    for (const WideChar unit : text) {
        encoder.Append(&unit, 1, bytes);
    }
    return bytes;
}

TEST(Utf8, EncodeCodeUnitsGivesEachRunsEdgesExactly)
{
    // Runs around the widths of the ASCII steps (8, 16), a non-ASCII unit of
    // each length at every position; text and room exactly as long as they
    // must be, so that the sanitizer build sees a read or write past them.
    const WideChar others[] = {0x80, 0x7FF, 0x800, 0xD83D, 0xDC00, 0xFFFF};
    for (std::size_t length = 0; length <= 40; ++length) {
        // The last turn, at == length, places no special unit and leaves the run all ASCII.
        for (std::size_t at = 0; at <= length; ++at) {
            // 0x80 and 0x7FF are the ends of the two-byte range, 0x800 and 0xFFFF those of the
            // three-byte range; the other two are a high and a low surrogate.
            for (const WideChar other : others) {
                SCOPED_TRACE("length " + std::to_string(length) + ", unit " + std::to_string(other) + " at " +
                             std::to_string(at));
                // A vector and not a WideString, since a string holds a terminator behind its last
                // unit and a read one unit too far would land in memory it owns.
                std::vector<WideChar> units(length);
                for (std::size_t i = 0; i < length; ++i) {
                    units[i] = static_cast<WideChar>(i == at ? other : u'a' + i % 26);
                }
                // Leaves exactly eight letters between the two: with length 20 and at 2, units 2
                // and 11 are non-ASCII and 3 to 10 are ASCII, just enough for one step of eight.
                if (at + 9 < length) {
                    units[at + 9] = 0xE9; // a second one, eight units on
                }
                const WideString text(units.begin(), units.end());
                std::vector<char> room(MostCodeUnitBytes(length));
                // The returned pointer marks the end of what was written. The room is sized for
                // the worst case, so bytes behind that pointer are not compared.
                char* const end = EncodeCodeUnits(units.data(), length, room.data());
                ASSERT_EQ(std::string(room.data(), end), EncodeUnitByUnit(text));
                if (at == length) {
                    break; // all ASCII: once is enough
                }
            }
        }
    }
}

TEST(Utf8, DecodingGivesEachRunsEdgesExactly)
{
    // ASCII runs around the decoder's sixteen-byte step with one sequence
    // (or one byte that does not decode) at every position, decoded whole
    // and in pieces that cut the sequence and the room, a pair's halves
    // included.
    const struct {
        std::string Bytes;
        // Empty for a sequence that must fail; the checks below read it as that flag.
        WideString Units;
    } sequences[] = {
        {"\xC3\xA9", WideString(1, 0xE9)},
        {"\xE2\x82\xAC", WideString(1, 0x20AC)},
        {"\xED\xA0\x80", WideString(1, 0xD800)},
        {"\xF0\x9F\x98\x80", WideString{0xD83D, 0xDE00}},
        {"\x80", {}},
        {"\xE2\x82", {}}, // cut off: an error only at the end
    };
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const auto& sequence : sequences) {
                std::string bytes;
                WideString units;
                for (std::size_t i = 0; i < length; ++i) {
                    // The sequence goes in before letter at and replaces nothing, so exactly at
                    // one-byte letters precede it and its byte offset equals at.
                    if (i == at) {
                        bytes += sequence.Bytes;
                        units += sequence.Units;
                    }
                    bytes += static_cast<char>('a' + i % 26);
                    units += static_cast<WideChar>(u'a' + i % 26);
                }
                if (at == length) {
                    bytes += sequence.Bytes;
                    units += sequence.Units;
                }
                const bool fails = sequence.Units.empty();
                const bool cutOff = fails && sequence.Bytes.size() == 2;
                // The same two bytes fail in two ways. With length 3 and at 1 the input is a E2 82
                // b c, where the b makes the sequence invalid at offset 1; with at 3 the input
                // ends inside it, so it is incomplete at offset 3.
                const std::string error = (cutOff && at == length ? "incomplete UTF-8 sequence" : "invalid UTF-8") +
                                          std::string(" at byte offset ") + std::to_string(at);
                // The first pair delivers everything in one call, as 40 letters and a surrogate
                // pair are 42 units and fit in 64. The others put the cuts on the sixteen-byte
                // step, just beside it, and at every byte.
                for (const auto& [piece, room] :
                     {std::pair<std::size_t, std::size_t>{bytes.size() + 1, 64}, {16, 16}, {17, 7}, {5, 33}, {1, 1}}) {
                    SCOPED_TRACE("length " + std::to_string(length) + ", " + std::to_string(sequence.Bytes.size()) +
                                 " bytes at " + std::to_string(at) + ", pieces " + std::to_string(piece) + ", room " +
                                 std::to_string(room));
                    if (fails) {
                        try {
                            DecodeInPieces(bytes, piece, room);
                            ADD_FAILURE() << "decoded";
                        } catch (const DecodeError& e) {
                            EXPECT_EQ(error, e.what());
                        }
                    } else {
                        ASSERT_EQ(units, DecodeInPieces(bytes, piece, room));
                    }
                }
            }
        }
    }
}

TEST(Utf8, CodePointsOfLongTextsWithAndWithoutSurrogates)
{
    // Long enough for the encoder's ASCII steps; without surrogates, with a
    // pair, with one unpaired, each near the end.
    const WideString ascii(100, u'k');
    const struct {
        WideString Text;
        std::string Bytes;
    } cases[] = {
        {ascii + TANDREL_TEXT("\u00e9\u20ac") + ascii,
         std::string(100, 'k') + "\xC3\xA9\xE2\x82\xAC" + std::string(100, 'k')},
        {ascii + WideString{0xD83D, 0xDE00, u'z'}, std::string(100, 'k') + "\xF0\x9F\x98\x80z"},
        {ascii + WideString{0xDE00, 0xD83D}, std::string(100, 'k') + "\xED\xB8\x80\xED\xA0\xBD"},
        {WideString(), ""},
    };
    // The third case has the surrogates in reverse order, low before high. They form no pair, so
    // each is encoded alone in three bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeCodePoints(c.Text), c.Bytes);
    }
}

TEST(Utf8, PlainUtf8IsStrictUtf8WithoutMarkOrNul)
{
    // The long accepted row holds the first and last code point of each length and both neighbours
    // of the surrogate range; E0 9F BF, ED A0 80, F0 8F BF BF and F4 90 80 80 lie one step
    // outside. This check is stricter than the decoder, which takes ED A0 80 as a unit and drops a
    // leading mark. A mark further on is an ordinary character to both.
    const struct {
        std::string Bytes;
        bool Plain;
    } cases[] = {
        {"", true},
        {"{\"a\": 1}", true},
        {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"x\xEF\xBB\xBF", true},
        {"\xEF\xBB\xBFx", false},
        {std::string("a\0b", 3), false},
        {std::string("\0", 1), false},
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"\xE2\x82", false},
        {"\xE2\x28\xA1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainUtf8(c.Bytes), c.Plain) << c.Bytes;
    }
}
