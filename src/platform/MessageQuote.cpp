/*
 * Puts a text in double quotes and escapes what would disturb a one-line message. The two wide
 * forms share one template that walks code units and passes each piece to a functor, whose
 * overloads for ASCII strings and single units write to the output string. The UTF-8 form works
 * separately on bytes, measuring one sequence at a time and replacing what is ill-formed.
 */
#include "platform/MessageQuote.h"

#include <cstdio>

namespace Tessaly::CorvaneUtils::MessageQuote {
namespace {

bool IsControl(unsigned unit) noexcept
{
    return unit < 0x20 || unit == 0x7F;
}

// Calls `append` with the units of the quoted text, as ASCII pieces or as
// units kept as they are.
template <class Out> void Quote(WideStringView text, std::size_t maxUnits, bool asciiOnly, Out&& append)
{
    append("\"");
    for (std::size_t i = 0; i < text.size() && i < maxUnits; ++i) {
        const auto unit = static_cast<unsigned>(text[i]);
        if (IsControl(unit) || (asciiOnly && unit > 0x7F)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            append(escaped);
        } else {
            append(text[i]);
        }
    }
    // The limit counts units of the source, so an escape is one unit here however long it prints.
    // With maxUnits 3, "abcd" gives "abc...", while "abc" stays whole.
    if (text.size() > maxUnits) {
        append("...");
    }
    append("\"");
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when none
// starts there: the bytes up to the first that cannot continue it count as
// one ill-formed piece, whose length is `taken`.
std::size_t SequenceAt(std::string_view utf8, std::size_t at, std::size_t& taken) noexcept
{
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte has a narrower range: E0 and F0 exclude overlong forms, ED
        // surrogates, F4 code points above U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    taken = 1;
    if (length == 0) {
        return 0;
    }
    // The step restores the plain continuation range after the second byte. For E2 82 41 the third
    // byte fails with taken at 2, so the caller replaces two bytes and reads 41 afresh.
    for (std::size_t k = 1; k < length; ++k, low = 0x80, high = 0xBF) {
        if (at + k >= utf8.size()) {
            return 0;
        }
        const auto next = static_cast<unsigned char>(utf8[at + k]);
        if (next < low || next > high) {
            return 0;
        }
        ++taken;
    }
    return length;
}

} // namespace

void AppendQuoted(WideString& message, WideStringView text, std::size_t maxUnits)
{
    struct Append {
        WideString& To;
        void operator()(const char* ascii) const
        {
            for (; *ascii != '\0'; ++ascii) {
                To.push_back(static_cast<WideChar>(static_cast<unsigned char>(*ascii)));
            }
        }
        void operator()(WideChar unit) const { To.push_back(unit); }
    };
    Quote(text, maxUnits, false, Append{message});
}

std::string QuotedAscii(WideStringView text, std::size_t maxUnits)
{
    struct Append {
        std::string& To;
        void operator()(const char* ascii) const { To += ascii; }
        // Narrowing loses nothing, as asciiOnly has turned each unit above 0x7F into an escape.
        void operator()(WideChar unit) const { To.push_back(static_cast<char>(unit)); }
    };
    std::string quoted;
    Quote(text, maxUnits, true, Append{quoted});
    return quoted;
}

std::string QuotedUtf8(std::string_view utf8)
{
    std::string quoted = "\"";
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t taken = 0;
        const std::size_t length = SequenceAt(utf8, at, taken);
        // taken is at least 1, so the loop moves on past bad bytes too.
        if (length == 0) {
            quoted += "\xEF\xBF\xBD";
            at += taken;
            continue;
        }
        const char c = utf8[at];
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\b':
            quoted += "\\b";
            break;
        case '\f':
            quoted += "\\f";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (length == 1 && static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                quoted += escaped;
            } else {
                quoted.append(utf8.data() + at, length);
            }
        }
        at += length;
    }
    return quoted + "\"";
}

} // namespace Tessaly::CorvaneUtils::MessageQuote
