#include "platform/InputEncoding.h"

#include <algorithm>
#include <cstddef>

namespace Tessaly::CorvaneUtils::InputEncoding {
namespace {

// Enough bytes to tell ASCII-range UTF-16 from UTF-8, few enough that a
// NUL later in a UTF-8 text does not count.
constexpr std::size_t SniffedBytes = 64;

// True when every byte at `parity` (0: even offsets, 1: odd) is NUL and at
// least one byte at the other parity is not.
bool NulAtEveryOther(std::string_view bytes, std::size_t parity)
{
    bool otherHasText = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 2 == parity) {
            if (bytes[i] != '\0') {
                return false;
            }
        } else {
            otherHasText = otherHasText || bytes[i] != '\0';
        }
    }
    return otherHasText;
}

bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// The tool counts the lines of every block it decodes, and the characters
// of its last line (a whole block inside a long array's line): byte counters
// over runs short enough not to overflow, which the compiler turns into
// vector compares.
template <class Test> std::size_t CountBytes(std::string_view bytes, const Test& test) noexcept
{
    constexpr std::size_t Run = 255;
    std::size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t left = bytes.size(); left != 0;) {
        const std::size_t run = std::min(left, Run);
        unsigned char inRun = 0;
        for (std::size_t i = 0; i < run; ++i) {
            inRun = static_cast<unsigned char>(inRun + (test(p[i]) ? 1 : 0));
        }
        count += inRun;
        p += run;
        left -= run;
    }
    return count;
}

std::size_t CountLineFeeds(std::string_view bytes) noexcept
{
    return CountBytes(bytes, [](unsigned char byte) { return byte == '\n'; });
}

// Bytes after the failure that a Latin-1 or Windows-1252 text would hold.
constexpr std::size_t LookedAtBytes = 64;

bool IsLatin1TextByte(unsigned char byte) noexcept
{
    if (byte < 0x20) {
        return byte == '\t' || byte == '\n' || byte == '\r';
    }
    // DEL, and the bytes Windows-1252 leaves undefined (Latin-1's C1
    // controls there).
    return byte != 0x7F && byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

} // namespace

std::string UnreadableEncoding(std::string_view firstBytes)
{
    const std::string_view head = firstBytes.substr(0, 4);
    if (head == std::string_view("\xFF\xFE\0\0", 4) || head == std::string_view("\0\0\xFE\xFF", 4)) {
        return std::string("the input is UTF-32 (byte-order mark ") +
               (head[0] == '\0' ? "00 00 FE FF" : "FF FE 00 00") +
               "), which the tool does not read: save it as UTF-8 or UTF-16";
    }
    // Whole units only, and at least two of them.
    const std::string_view window = firstBytes.substr(0, std::min(firstBytes.size(), SniffedBytes) & ~std::size_t(1));
    if (window.size() >= 4 && (NulAtEveryOther(window, 0) || NulAtEveryOther(window, 1))) {
        return "the input looks like UTF-16 without a byte-order mark (every other byte is NUL): save it as UTF-8, "
               "or as UTF-16 with its byte-order mark";
    }
    return std::string();
}

void TextPosition::Advance(std::string_view bytes) noexcept
{
    if (m_atStart && !bytes.empty()) {
        m_atStart = false;
        // A byte-order mark is no character of the text.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
    }
    const std::size_t lines = CountLineFeeds(bytes);
    std::string_view lastLine = bytes;
    if (lines != 0) {
        m_line += lines;
        m_column = 1;
        lastLine = bytes.substr(bytes.rfind('\n') + 1);
    }
    m_column += CountBytes(lastLine, [](unsigned char byte) { return !IsContinuation(byte); });
}

bool LooksLikeLatin1(std::string_view fromFailure) noexcept
{
    if (fromFailure.empty() || static_cast<unsigned char>(fromFailure[0]) < 0x80) {
        return false;
    }
    // A lead byte with its continuation is UTF-8 that goes wrong later (cut
    // off, overlong), not another encoding.
    const auto lead = static_cast<unsigned char>(fromFailure[0]);
    if (lead >= 0xC2 && lead <= 0xF4 && fromFailure.size() > 1 &&
        IsContinuation(static_cast<unsigned char>(fromFailure[1]))) {
        return false;
    }
    const std::string_view window = fromFailure.substr(0, LookedAtBytes);
    return std::all_of(window.begin(), window.end(),
                       [](char byte) { return IsLatin1TextByte(static_cast<unsigned char>(byte)); });
}

std::string DecodeErrorDetail(const Utf8::DecodeError& error, const TextPosition& at, std::string_view fromFailure)
{
    if (error.Reason().find("UTF-8") == std::string::npos) {
        return std::string(); // UTF-16: its bytes are no characters to count
    }
    std::string detail = " (line " + std::to_string(at.Line()) + ", column " + std::to_string(at.Column()) + ")";
    if (LooksLikeLatin1(fromFailure)) {
        detail += ": the text looks like Latin-1 or Windows-1252, not UTF-8: save it as UTF-8";
    }
    return detail;
}

std::string DecodeErrorDetail(const Utf8::DecodeError& error, std::string_view wholeInput)
{
    const std::size_t offset = std::min(error.Offset(), wholeInput.size());
    TextPosition at;
    at.Advance(wholeInput.substr(0, offset));
    return DecodeErrorDetail(error, at, wholeInput.substr(offset));
}

} // namespace Tessaly::CorvaneUtils::InputEncoding
