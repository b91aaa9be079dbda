#pragma once

#include "platform/WideString.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace TandrelTool {

// The text of an input file: UTF-16 LE or BE after their byte-order mark,
// otherwise UTF-8 (a byte-order mark dropped). Throws ToolInputError with the
// byte offset of the first byte that does not decode.
WideString DecodeInputBytes(std::string_view bytes);

// Strict UTF-8, except that a three-byte sequence encoding a single
// surrogate code unit gives that unit: the writer writes every code unit on
// its own, so the tool reads its own output back. Offsets in errors count
// from the start of `bytes` plus `baseOffset`.
WideString DecodeUtf8(std::string_view bytes, std::size_t baseOffset = 0);

// The decoding of DecodeInputBytes, a block at a time: the input's bytes go
// in as they are read, its code units come out into the caller's room, so
// that neither the whole input nor its whole text need be held. Errors throw
// ToolInputError with the byte offset in the whole input.
class InputDecoder {
public:
    enum class Form { Unknown, Utf8, Utf16Le, Utf16Be };

    // Unknown: the form is told by a byte-order mark at the start.
    explicit InputDecoder(Form form = Form::Unknown, std::size_t baseOffset = 0) noexcept
        : m_form(form), m_offset(baseOffset)
    {
    }

    // Decodes the next bytes of the input into [out, out + room); returns
    // the units written and sets `used` to the bytes consumed. Bytes of a
    // sequence that `bytes` cuts off stay unused, unless `last` says no
    // more bytes follow (then they are an error). Less than a full room
    // comes back only when the bytes ran out.
    std::size_t Decode(std::string_view bytes, bool last, WideChar* out, std::size_t room, std::size_t& used);

private:
    std::size_t DecodeUtf8Units(const unsigned char*& p, const unsigned char* end, bool last, WideChar* out,
                                std::size_t room);
    std::size_t DecodeUtf16Units(const unsigned char*& p, const unsigned char* end, bool last, WideChar* out,
                                 std::size_t room);

    Form m_form;
    std::size_t m_offset;
    WideChar m_pending = 0;
    bool m_hasPending = false;
};

// UTF-8 of a text for output and messages: surrogate pairs as one
// four-byte sequence, an unpaired surrogate as its own three bytes (which
// DecodeUtf8 reads back).
std::string EncodeUtf8(const WideString& text);

} // namespace TandrelTool
