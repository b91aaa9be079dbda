#include "platform/Utf8.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>

#include <cstdint>
#include <utility>

namespace Tessaly::CorvaneUtils::Utf8 {
namespace {

DecodeFailure OffsetText(const char* what, std::size_t offset)
{
    return DecodeFailure{what, offset};
}

[[noreturn]] void ThrowInvalidUtf8(std::size_t offset)
{
    throw DecodeError(OffsetText("invalid UTF-8", offset));
}

bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

WideString DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    constexpr std::size_t BomBytes = 2;
    if ((bytes.size() - BomBytes) % 2 != 0) {
        throw DecodeError(OffsetText("incomplete UTF-16 code unit", bytes.size() - 1));
    }
    WideString text;
    text.reserve((bytes.size() - BomBytes) / 2);
    for (std::size_t i = BomBytes; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned unit = bigEndian ? (first << 8u) | second : (second << 8u) | first;
        // Code units pass as they are, unpaired surrogates included.
        text.push_back(static_cast<WideChar>(unit));
    }
    return text;
}

void AppendCodePoint(WideString& text, std::uint32_t codePoint)
{
    if (codePoint < 0x10000) {
        text.push_back(static_cast<WideChar>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    text.push_back(static_cast<WideChar>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<WideChar>(0xDC00 + (codePoint & 0x3FF)));
}

} // namespace

DecodeError::DecodeError(DecodeFailure failure)
    : std::runtime_error(failure.Reason + " at byte offset " + std::to_string(failure.Offset)),
      m_failure(std::move(failure))
{
}

WideString Decode(std::string_view bytes, std::size_t baseOffset)
{
    WideString text;
    text.reserve(bytes.size());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(static_cast<WideChar>(lead));
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte, which
        // excludes overlong forms and code points above U+10FFFF. Surrogates
        // (ED A0..BF) are allowed on purpose.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::uint32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
            if (lead == 0xE0) {
                low = 0xA0;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            ThrowInvalidUtf8(baseOffset + i);
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= size) {
                throw DecodeError(OffsetText("incomplete UTF-8 sequence", baseOffset + i));
            }
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            const bool fits = k == 1 ? byte >= low && byte <= high : IsContinuation(byte);
            if (!fits) {
                ThrowInvalidUtf8(baseOffset + i + k);
            }
            codePoint = (codePoint << 6u) | (byte & 0x3Fu);
        }
        AppendCodePoint(text, codePoint);
        i += length;
    }
    return text;
}

WideString DecodeTextFile(std::string_view bytes)
{
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if (first == 0xFF && second == 0xFE) {
            return DecodeUtf16(bytes, false);
        }
        if (first == 0xFE && second == 0xFF) {
            return DecodeUtf16(bytes, true);
        }
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return Decode(bytes.substr(3), 3);
    }
    return Decode(bytes);
}

CodeUnitEncoder::CodeUnitEncoder()
    : m_locale(std::locale(), new boost::filesystem::detail::utf8_codecvt_facet),
      m_facet(std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(m_locale))
{
}

bool CodeUnitEncoder::Append(const WideChar* text, std::size_t length, std::string& bytes)
{
    while (length > 0) {
        // ASCII maps to itself; the facet's output for it is the same byte.
        std::size_t ascii = 0;
        while (ascii < length && static_cast<std::uint16_t>(text[ascii]) < 0x80) {
            ++ascii;
        }
        bytes.append(text, text + ascii);
        text += ascii;
        length -= ascii;
        std::size_t other = 0;
        while (other < length && other < WideBlock && static_cast<std::uint16_t>(text[other]) >= 0x80) {
            m_wide[other] = static_cast<wchar_t>(static_cast<std::uint16_t>(text[other]));
            ++other;
        }
        if (other == 0) {
            continue;
        }
        char out[WideBlock * 3];
        std::mbstate_t state{};
        const wchar_t* fromNext = nullptr;
        char* toNext = nullptr;
        const auto result = m_facet.out(state, m_wide, m_wide + other, fromNext, out, out + sizeof out, toNext);
        if (result != std::codecvt_base::ok || fromNext != m_wide + other) {
            return false;
        }
        bytes.append(out, toNext);
        text += other;
        length -= other;
    }
    return true;
}

std::string EncodeCodePoints(WideStringView text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t unit = text[i];
        if (unit < 0x80) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const std::uint32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
            bytes.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (unit < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return bytes;
}

} // namespace Tessaly::CorvaneUtils::Utf8
