#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Tessaly::CorvaneUtils::Utf8 {

// Bytes that do not decode; the message names the byte offset.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of an input file: UTF-16 LE or BE after their byte-order mark,
// otherwise UTF-8 (a byte-order mark dropped). Throws DecodeError with the
// byte offset of the first byte that does not decode.
WideString DecodeInputBytes(std::string_view bytes);

// Strict UTF-8, except that a three-byte sequence encoding a single
// surrogate code unit gives that unit: the writer writes every code unit on
// its own, so the tool reads its own output back. Offsets in errors count
// from the start of `bytes` plus `baseOffset`.
WideString DecodeUtf8(std::string_view bytes, std::size_t baseOffset = 0);

// UTF-8 of a text for output and messages: surrogate pairs as one
// four-byte sequence, an unpaired surrogate as its own three bytes (which
// DecodeUtf8 reads back).
std::string EncodeUtf8(const WideString& text);

} // namespace Tessaly::CorvaneUtils::Utf8
