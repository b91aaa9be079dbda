/*
 * Turns bytes into 16-bit code units and back. Both whole-input decoders run a TextDecoder once
 * over all the bytes, while a caller reading in blocks drives the same object repeatedly; its
 * form, byte offset and held-back unit carry over from call to call, so one decoder serves one
 * input from its start and in order. Encoding shares one routine for non-ASCII units, and the
 * code-point form adds only the joining of surrogate pairs. ASCII runs are handled in wide steps
 * throughout, with stores that may run past the run but stay within the room checked beforehand.
 */
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tessaly::CorvaneUtils::Utf8 {
namespace {

// Only pairs the two parts; the readable message is put together in the DecodeError constructor.
DecodeFailure OffsetText(const char* what, std::size_t offset)
{
    return DecodeFailure{what, offset};
}

[[noreturn]] void ThrowInvalidUtf8(std::size_t offset)
{
    throw DecodeError(OffsetText("invalid UTF-8", offset));
}

// Tests the top two bits for 10, so 80 to BF pass. The second byte of a sequence may have a
// narrower range, which DecodeUtf8Units checks itself.
bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

// The base class is initialised before m_failure, so the message is built from `failure` before
// its contents are moved away.
DecodeError::DecodeError(DecodeFailure failure)
    : std::runtime_error(failure.Reason + " at byte offset " + std::to_string(failure.Offset)),
      m_failure(std::move(failure))
{
}

// A held-back unit goes out first, then the form is settled, then the rest of the room is filled.
// The caller must pass the bytes beyond `used` again, in front of the next ones. When decoding
// throws, no count comes back for the units that call already wrote.
std::size_t TextDecoder::Decode(std::string_view bytes, bool last, WideChar* out, std::size_t room, std::size_t& used)
{
    used = 0;
    std::size_t written = 0;
    // With no room the unit stays held. It needs no further bytes, so a call with empty input
    // still delivers it.
    if (m_hasPending && room > 0) {
        out[written++] = m_pending;
        m_hasPending = false;
    }
    if (m_form == Form::Unknown) {
        // The longest mark has three bytes, so a shorter first block is left wholly unused until
        // more arrive. With `last` set the decision is made on what there is, even on nothing.
        if (bytes.size() < 3 && !last) {
            return written;
        }
        m_form = Form::Utf8;
        // Plain char may be signed, and then 0xFF would compare as -1; the cast makes the
        // comparisons below hold.
        const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
            m_form = Form::Utf16Le;
            used = 2;
        } else if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
            m_form = Form::Utf16Be;
            used = 2;
        } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            used = 3;
        }
        // The mark counts towards the offset, so positions in errors refer to the input as it was
        // read, mark included.
        m_offset += used;
    }
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin + used;
    const unsigned char* const end = begin + bytes.size();
    if (m_form == Form::Utf8) {
        written += DecodeUtf8Units(p, end, last, out + written, room - written);
    } else {
        written += DecodeUtf16Units(p, end, last, out + written, room - written);
    }
    used = static_cast<std::size_t>(p - begin);
    return written;
}

std::size_t TextDecoder::DecodeUtf16Units(const unsigned char*& p, const unsigned char* end, bool last, WideChar* out,
                                          std::size_t room)
{
    // The bytes 41 00 give U+0041 in little-endian order and U+4100 in big-endian order.
    const bool bigEndian = m_form == Form::Utf16Be;
    std::size_t written = 0;
    // A single byte left over stays unused, as its other half may open the next block; only at the
    // end of the input is it an error.
    while (end - p >= 2 && written < room) {
        const unsigned first = p[0];
        const unsigned second = p[1];
        // Code units pass as they are, unpaired surrogates included.
        out[written++] = static_cast<WideChar>(bigEndian ? (first << 8u) | second : (second << 8u) | first);
        p += 2;
        m_offset += 2;
    }
    if (last && end - p == 1) {
        throw DecodeError(OffsetText("incomplete UTF-16 code unit", m_offset));
    }
    return written;
}

// Each round takes either an ASCII run or one whole sequence. `p` and m_offset move only once that
// is complete, so a cut-off sequence can be offered again from its lead byte, and errors name that
// byte.
std::size_t TextDecoder::DecodeUtf8Units(const unsigned char*& p, const unsigned char* end, bool last, WideChar* out,
                                         std::size_t room)
{
    std::size_t written = 0;
    while (p != end && written < room) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            // ASCII runs, the bulk of a settings text, widen without checks.
            const std::size_t most = std::min(static_cast<std::size_t>(end - p), room - written);
            std::size_t run = 0;
#if defined(__SSE2__)
            // Sixteen bytes at a time, widened whole: those past the run's end
            // lie within the room and are overwritten by what follows.
            const __m128i zero = _mm_setzero_si128();
            // `most` is bounded by both the bytes and the room left, so sixteen more of it allow
            // the full load and both stores.
            while (most - run >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
                auto* const to = reinterpret_cast<__m128i*>(out + written + run);
                _mm_storeu_si128(to, _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(bytes, zero));
                // Each byte of 0x80 or above sets its bit in the mask, so the lowest set bit is
                // the length of the ASCII part: if byte 5 is the first such byte, `run` grows by
                // 5.
                if (const int high = _mm_movemask_epi8(bytes); high != 0) {
                    run += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                    break;
                }
                run += 16;
            }
#else
            // Sixteen bytes at a time while all are ASCII: a widening of fixed
            // length, which the compiler does in vector registers.
            while (most - run >= 16) {
                std::uint64_t first = 0;
                std::uint64_t second = 0;
                std::memcpy(&first, p + run, 8);
                std::memcpy(&second, p + run + 8, 8);
                // The top bit of each of the sixteen bytes is tested at once. Nothing of a mixed
                // block is written here; the loop below takes its ASCII part byte by byte.
                if (((first | second) & 0x8080808080808080ull) != 0) {
                    break;
                }
                for (std::size_t k = 0; k < 16; ++k) {
                    out[written + run + k] = static_cast<WideChar>(p[run + k]);
                }
                run += 16;
            }
#endif
            // Finishes the fewer than sixteen bytes left, or stops at once where a wide step has
            // already found the run's end.
            while (run < most && p[run] < 0x80) {
                out[written + run] = static_cast<WideChar>(p[run]);
                ++run;
            }
            p += run;
            written += run;
            m_offset += run;
            continue;
        }
        // The length of the sequence and the range of its second byte, which
        // excludes overlong forms and code points above U+10FFFF. Surrogates
        // (ED A0..BF) are allowed on purpose.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::uint32_t codePoint = 0;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; 80 to BF
        // cannot lead a sequence.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
            // E0 9F BF would be U+07FF, which fits in two bytes, so the second byte must start at
            // A0.
            if (lead == 0xE0) {
                low = 0xA0;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
            // F0 8F BF BF would be U+FFFF, which fits in three bytes; F4 90 80 80 would be
            // U+110000, past the last code point.
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            ThrowInvalidUtf8(m_offset);
        }
        const auto available = static_cast<std::size_t>(end - p);
        // The bytes present are checked before the cut is noticed, so E0 80 at the end of a block
        // throws at once instead of waiting for a third byte.
        for (std::size_t k = 1; k < length; ++k) {
            if (k >= available) {
                if (!last) {
                    // The rest of the sequence comes with the next bytes.
                    return written;
                }
                throw DecodeError(OffsetText("incomplete UTF-8 sequence", m_offset));
            }
            const unsigned char byte = p[k];
            const bool fits = k == 1 ? byte >= low && byte <= high : IsContinuation(byte);
            if (!fits) {
                ThrowInvalidUtf8(m_offset); // the sequence's first byte, where it went wrong
            }
            // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC, six bits a byte.
            codePoint = (codePoint << 6u) | (byte & 0x3Fu);
        }
        if (codePoint < 0x10000) {
            out[written++] = static_cast<WideChar>(codePoint);
        } else {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            codePoint -= 0x10000;
            out[written++] = static_cast<WideChar>(0xD800 + (codePoint >> 10));
            const auto second = static_cast<WideChar>(0xDC00 + (codePoint & 0x3FF));
            if (written < room) {
                out[written++] = second;
            } else {
                // No room for the pair's second half: it leads the next call.
                m_pending = second;
                m_hasPending = true;
            }
        }
        // All the bytes of a pair count as used even when its second half is held back, so the
        // caller must not pass them again.
        p += length;
        m_offset += length;
    }
    return written;
}

namespace {

// Needs a decoder that has not been used yet. With `last` set and room for every unit, Decode
// either consumes all the bytes or throws, so `used` needs no look and no half of a pair is left
// behind.
WideString DecodeWhole(TextDecoder& decoder, std::string_view bytes)
{
    // Never more units than bytes.
    WideString text(bytes.size(), WideChar(0));
    std::size_t used = 0;
    const std::size_t written = decoder.Decode(bytes, true, text.data(), text.size(), used);
    text.resize(written);
    return text;
}

} // namespace

WideString Decode(std::string_view bytes, std::size_t baseOffset)
{
    // With the form fixed, no mark is looked for: a leading EF BB BF comes out as the unit U+FEFF.
    TextDecoder decoder(TextDecoder::Form::Utf8, baseOffset);
    return DecodeWhole(decoder, bytes);
}

WideString DecodeTextFile(std::string_view bytes)
{
    TextDecoder decoder;
    return DecodeWhole(decoder, bytes);
}

namespace {

// One unit below U+10000 (a surrogate too) as its two or three bytes.
char* PutNonAsciiUnit(std::uint32_t unit, char* out) noexcept
{
    // U+00E9 becomes C3 A9, and the surrogate D83D becomes ED A0 BD. The unit must be 0x80 or
    // above, since a smaller one would come out as an overlong pair of bytes.
    if (unit < 0x800) {
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return out + 2;
    }
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return out + 3;
}

void AppendNonAsciiUnit(std::uint32_t unit, std::string& bytes)
{
    char encoded[3];
    bytes.append(encoded, static_cast<std::size_t>(PutNonAsciiUnit(unit, encoded) - encoded));
}

} // namespace

// Alternates between an ASCII run and a run of other units. Either may be empty, but not both
// while text is left, so each round advances. `out` needs three bytes of room for each unit.
char* Detail::EncodeMixedCodeUnits(const WideChar* text, const WideChar* end, char* out) noexcept
{
    while (text != end) {
        // The ASCII run first, eight units at a time where they are.
        const WideChar* ascii = text;
#if defined(__SSE2__)
        const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        while (end - ascii >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ascii));
            const int asciiMask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), zero));
            // The run's bytes are stored whole; those past its end are
            // overwritten by what follows, within the room of these units.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (ascii - text)), _mm_packus_epi16(units, units));
            if (asciiMask != 0xFFFF) {
                // A comparison lane covers two mask bits, hence the halving: if unit 3 is the
                // first outside ASCII, the lowest clear bit is 6 and the run grows by 3.
                ascii += __builtin_ctz(static_cast<unsigned>(~asciiMask)) >> 1;
                break;
            }
            ascii += 8;
        }
#endif
        for (; ascii != end && static_cast<std::uint16_t>(*ascii) < 0x80; ++ascii) {
            out[ascii - text] = static_cast<char>(*ascii);
        }
        out += ascii - text;
        for (text = ascii; text != end && static_cast<std::uint16_t>(*text) >= 0x80; ++text) {
            out = PutNonAsciiUnit(static_cast<std::uint16_t>(*text), out);
        }
    }
    return out;
}

// Grows the string to the worst case, encodes in place and cuts off the excess. The pointer is
// taken after the first resize, which may move the storage.
bool CodeUnitEncoder::Append(const WideChar* text, std::size_t length, std::string& bytes)
{
    const std::size_t start = bytes.size();
    bytes.resize(start + MostCodeUnitBytes(length));
    char* const begin = &bytes[0] + start;
    bytes.resize(start + static_cast<std::size_t>(EncodeCodeUnits(text, length, begin) - begin));
    return true;
}

std::string EncodeCodePoints(WideStringView text)
{
    // Without surrogates both forms are the same bytes, and the code-unit
    // form's ASCII runs go sixteen units at a time (a node map's JSON is
    // such a text); a pass that only looks is cheap beside a byte a call.
    bool surrogates = false;
    for (const WideChar unit : text) {
        // The surrogates D800 to DFFF, and no other units, have 11011 as their top five bits.
        surrogates |= (static_cast<std::uint16_t>(unit) & 0xF800u) == 0xD800u;
    }
    if (!surrogates) {
        std::string bytes(MostCodeUnitBytes(text.size()), '\0');
        bytes.resize(static_cast<std::size_t>(EncodeCodeUnits(text.data(), text.size(), &bytes[0]) - &bytes[0]));
        return bytes;
    }
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t unit = text[i];
        if (unit < 0x80) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        // The bound on i + 1 comes before the look at the next unit, so a high surrogate at the
        // very end counts as unpaired and takes three bytes.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            const std::uint32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
            bytes.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            AppendNonAsciiUnit(unit, bytes);
        }
    }
    return bytes;
}

// Stricter than the decoder, which lets encoded surrogates and NUL through. An empty text passes.
bool IsPlainUtf8(std::string_view bytes) noexcept
{
    // DecodeTextFile drops a leading mark, so encoding its text again would not give these bytes
    // back. Further in, the same three bytes are an ordinary character and pass.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    // The bound is tested before the byte is read, and the callers' && chains stop at the first
    // failure, so a sequence cut off by the end is refused without reading past it.
    const auto continuation = [&end](const unsigned char* at) { return at < end && (*at & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned char lead = *p;
        if (lead >= 0x01 && lead < 0x80) {
            ++p;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && continuation(p + 1)) {
            p += 2;
            continue;
        }
        if (lead >= 0xE0 && lead <= 0xEF && continuation(p + 1) && continuation(p + 2)) {
            // Not overlong (E0 80..9F), no surrogate (ED A0..BF).
            if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] >= 0xA0)) {
                return false;
            }
            p += 3;
            continue;
        }
        if (lead >= 0xF0 && lead <= 0xF4 && continuation(p + 1) && continuation(p + 2) && continuation(p + 3)) {
            // Not overlong (F0 80..8F), not beyond U+10FFFF (F4 90..).
            if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] >= 0x90)) {
                return false;
            }
            p += 4;
            continue;
        }
        return false; // a NUL, a stray or cut-off sequence
    }
    return true;
}

} // namespace Tessaly::CorvaneUtils::Utf8
