#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// UTF-8 of UTF-16 code units, in the two forms the system needs, and back:
// - code unit by code unit, as a configuration file holds its text: every
//   surrogate, paired or not, becomes three bytes (D83D DE00 -> ED A0 BD
//   ED B8 80);
// - code point by code point, for messages and JSON: a surrogate pair becomes
//   its one four-byte sequence, only an unpaired surrogate three bytes.
// Decode reads either form back unit for unit.
namespace Tessaly::CorvaneUtils::Utf8 {

// The most bytes that `length` code units take in the code-unit form.
constexpr std::size_t MostCodeUnitBytes(std::size_t length) noexcept
{
    return 3 * length;
}

namespace Detail {
// EncodeCodeUnits from the first unit that may not be ASCII on.
char* EncodeMixedCodeUnits(const WideChar* text, const WideChar* end, char* out) noexcept;
} // namespace Detail

// The code-unit form of [text, text + length) into `out`, which has room for
// MostCodeUnitBytes(length); returns the end of the bytes written. Inline,
// because the writer calls it for every name and word: an ASCII run, the
// bulk of a document, goes sixteen units at a time and the rest out of line.
inline char* EncodeCodeUnits(const WideChar* text, std::size_t length, char* out) noexcept
{
    static_assert(sizeof(WideChar) == 2, "16-bit code units");
    const WideChar* const end = text + length;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const auto load = [](const WideChar* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    while (end - text >= 16) {
        const __m128i first = load(text);
        const __m128i second = load(text + 8);
        const __m128i high = _mm_and_si128(_mm_or_si128(first, second), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) {
            return Detail::EncodeMixedCodeUnits(text, end, out);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
        text += 16;
        out += 16;
    }
    if (length >= 8) {
        // Fewer than sixteen left: the first eight and the last eight, which
        // overlap those before them. All before were ASCII, so units and
        // bytes still line up.
        const auto left = static_cast<std::size_t>(end - text);
        const auto ascii = [&](__m128i units) {
            return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), zero)) == 0xFFFF;
        };
        if (left >= 8) {
            const __m128i first = load(text);
            if (!ascii(first)) {
                return Detail::EncodeMixedCodeUnits(text, end, out);
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, first));
        }
        const __m128i last = load(end - 8);
        if (!ascii(last)) {
            return Detail::EncodeMixedCodeUnits(text, end, out);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + left - 8), _mm_packus_epi16(last, last));
        return out + left;
    }
    if (length >= 4) {
        // Four to seven, most words of an array: the first four and the last four.
        const __m128i units = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 4)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), zero)) != 0xFFFF) {
            return Detail::EncodeMixedCodeUnits(text, end, out);
        }
        const __m128i bytes = _mm_packus_epi16(units, units);
        const int first = _mm_cvtsi128_si32(bytes);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
        std::memcpy(out, &first, 4);
        std::memcpy(out + length - 4, &last, 4);
        return out + length;
    }
#endif
    for (; text != end; ++text) {
        const auto unit = static_cast<std::uint16_t>(*text);
        if (unit >= 0x80) {
            return Detail::EncodeMixedCodeUnits(text, end, out);
        }
        *out++ = static_cast<char>(unit);
    }
    return out;
}

// The code-unit form into a string; one encoder serves a whole file.
class CodeUnitEncoder {
public:
    CodeUnitEncoder() = default;
    CodeUnitEncoder(const CodeUnitEncoder&) = delete;
    CodeUnitEncoder& operator=(const CodeUnitEncoder&) = delete;

    // Appends the encoding of [text, text + length) to bytes. Every 16-bit
    // value has one, so it never fails; the result stays for the callers
    // that check it.
    bool Append(const WideChar* text, std::size_t length, std::string& bytes);
};

// Bytes that decode into a text whose code-point form is the same bytes
// again, and that a reader of text files refuses nothing of: strict UTF-8
// (no encoded surrogate, nothing overlong or beyond U+10FFFF) without a
// byte-order mark and without a NUL byte.
bool IsPlainUtf8(std::string_view bytes) noexcept;

// The code-point form.
std::string EncodeCodePoints(WideStringView text);

// Why and where bytes do not decode.
struct DecodeFailure {
    std::string Reason; // e.g. "invalid UTF-8"
    std::size_t Offset = 0;
};

// Bytes that do not decode; the message names the byte offset ("invalid
// UTF-8 at byte offset 5"), and a binding can take both parts apart.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(DecodeFailure failure);

    const std::string& Reason() const noexcept { return m_failure.Reason; }
    std::size_t Offset() const noexcept { return m_failure.Offset; }

private:
    DecodeFailure m_failure;
};

// Strict UTF-8, except that a three-byte sequence encoding a single
// surrogate code unit gives that unit, so the code-unit form reads back too.
// Offsets in errors count from the start of `bytes` plus `baseOffset`.
WideString Decode(std::string_view bytes, std::size_t baseOffset = 0);

// The text of a text file: UTF-16 LE or BE after their byte-order mark,
// otherwise UTF-8 (a byte-order mark dropped). Throws DecodeError with the
// byte offset of the first byte that does not decode.
WideString DecodeTextFile(std::string_view bytes);

// The decoding of Decode and DecodeTextFile, a block at a time: the bytes go
// in as they are read, the code units come out into the caller's room, so
// that neither the whole input nor its whole text need be held. Errors throw
// DecodeError with the byte offset in the whole input.
class TextDecoder {
public:
    enum class Form { Unknown, Utf8, Utf16Le, Utf16Be };

    // Unknown: the form is told by a byte-order mark at the start.
    explicit TextDecoder(Form form = Form::Unknown, std::size_t baseOffset = 0) noexcept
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

} // namespace Tessaly::CorvaneUtils::Utf8
