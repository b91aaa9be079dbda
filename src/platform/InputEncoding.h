#pragma once

#include "platform/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

// What the readers of text files (the tool, the Python module) say about an
// input's bytes beyond decoding them: an encoding they do not read, and where
// in the text a byte that does not decode lies.
namespace Tessaly::CorvaneUtils::InputEncoding {

// Tells, from the first bytes of an input, an encoding that is not read but
// that would otherwise decode into a text without meaning: a UTF-32
// byte-order mark, and UTF-16 without its byte-order mark (a NUL in every
// other byte). Returns the message for such an input, empty for any other.
// Looks at the first bytes only, so it runs before decoding starts.
std::string UnreadableEncoding(std::string_view firstBytes);

// The line and column (both from 1, the column in code points) that the
// bytes passed so far end at. Fed block by block, as a reader discards them,
// so that an error deep in a file still has its line.
class TextPosition {
public:
    void Advance(std::string_view bytes) noexcept;

    std::size_t Line() const noexcept { return m_line; }
    std::size_t Column() const noexcept { return m_column; }

private:
    std::size_t m_line = 1;
    std::size_t m_column = 1;
    bool m_atStart = true;
};

// True when the bytes from a failure on read as Latin-1 or Windows-1252
// text: the failing byte is a character there and does not start a UTF-8
// sequence with its continuation byte, and no byte after it (up to a short
// window) is a control character or one that Windows-1252 leaves undefined.
bool LooksLikeLatin1(std::string_view fromFailure) noexcept;

// What a decode failure's message adds to its reason and byte offset: for
// UTF-8, the line and column of the first byte of the bad sequence, and a
// hint when the bytes look like Latin-1 or Windows-1252 (" (line 5, column
// 12): the text looks like Latin-1 or Windows-1252, ..."); empty for UTF-16.
// `at` is the position of that byte, `fromFailure` the bytes from it on.
std::string DecodeErrorDetail(const Utf8::DecodeError& error, const TextPosition& at, std::string_view fromFailure);

// The same for bytes held whole.
std::string DecodeErrorDetail(const Utf8::DecodeError& error, std::string_view wholeInput);

} // namespace Tessaly::CorvaneUtils::InputEncoding
