#pragma once

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// Text is a sequence of UTF-16 code units everywhere. Where wchar_t is 16
// bits (Windows) it is the unit; elsewhere it is 32 bits and char16_t takes
// its place. Units are copied as they are, never transcoded. A text literal
// is written TANDREL_TEXT("...") so that it has the unit type on both.
#if defined(_WIN32)
using WideChar = wchar_t;
#define TANDREL_TEXT(literal) L##literal
#else
using WideChar = char16_t;
#define TANDREL_TEXT(literal) u##literal
#endif

using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;
using WideIStream = std::basic_istream<WideChar>;
using WideOStream = std::basic_ostream<WideChar>;
using WideStreamBuf = std::basic_streambuf<WideChar>;

namespace Tessaly::CorvaneUtils::Text {

// Whitespace as the classic locale classifies it.
constexpr bool IsSpace(WideChar c) noexcept
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Widens ASCII text unit by unit (number texts, literals).
inline WideString Widen(const std::string& narrow)
{
    return WideString(narrow.begin(), narrow.end());
}

// Narrows a text that must be ASCII; false when any unit is not.
inline bool NarrowAscii(WideStringView wide, std::string& narrow)
{
    narrow.clear();
    narrow.reserve(wide.size());
    for (WideChar c : wide) {
        if (static_cast<unsigned>(c) > 0x7F) {
            return false;
        }
        narrow.push_back(static_cast<char>(c));
    }
    return true;
}

} // namespace Tessaly::CorvaneUtils::Text
