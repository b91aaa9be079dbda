#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Searches over 16-bit code units, eight at a time where SSE2 is there; the
// reader spends most of its time in them.
namespace Tessaly::CorvaneUtils::UnitScan {

#if defined(__SSE2__)
namespace Detail {

inline __m128i Load(const WideChar* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline const WideChar* At(const WideChar* p, int mask)
{
    return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
}

// The scans' one loop: eight units a step while eight are left, `maskOf`
// giving a step's byte mask of the units sought. The first such unit, or
// null with `p` at the units the steps left for the caller's own loop.
template <class MaskOf> inline const WideChar* FirstInSteps(const WideChar*& p, const WideChar* end, MaskOf maskOf)
{
    while (end - p >= 8) {
        const int mask = maskOf(Load(p));
        if (mask != 0) {
            return At(p, mask);
        }
        p += 8;
    }
    return nullptr;
}

// Lanes of the units from `first` to `first + count`, unsigned: a unit
// minus `first` is at most `count` when taking `count` off leaves 0.
inline __m128i InRange(__m128i units, WideChar first, WideChar count)
{
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(first))),
                                          _mm_set1_epi16(static_cast<short>(count))),
                           _mm_setzero_si128());
}

// Lanes of '>', the quote and the line feed: the units that steer a tag scan.
inline __m128i TagSpecial(__m128i units)
{
    return _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'>')), _mm_cmpeq_epi16(units, _mm_set1_epi16(u'"'))),
        _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\n')));
}

// Lanes of "<", ">", "&", the quote, U+FFFE or U+FFFF: what breaks XML text
// whatever the control units allowed.
inline __m128i MarkupOrNoncharacter(__m128i units)
{
    const __m128i high = _mm_andnot_si128(
        _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(static_cast<short>(0xFFFD))), _mm_setzero_si128()),
        _mm_set1_epi16(-1));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'<')), _mm_cmpeq_epi16(units, _mm_set1_epi16(u'>'))),
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'&')), _mm_cmpeq_epi16(units, _mm_set1_epi16(u'"'))));
    return _mm_or_si128(high, marks);
}

// Lanes of whitespace as the classic locale has it: the blank, or a unit
// from tab to carriage return (its distance from the tab at most 4).
inline __m128i Whitespace(__m128i units)
{
    return _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u' ')), InRange(units, u'\t', 4));
}

} // namespace Detail
#endif

// First unit of [p, end) that is whitespace as the classic locale has it.
// Each step tells whitespace exactly, so a word's end costs no unit-by-unit
// look at a candidate (most words end within their first step).
inline const WideChar* FindSpace(const WideChar* p, const WideChar* end)
{
#if defined(__SSE2__)
    if (const WideChar* hit =
            Detail::FirstInSteps(p, end, [](__m128i units) { return _mm_movemask_epi8(Detail::Whitespace(units)); })) {
        return hit;
    }
#endif
    while (p != end && !Text::IsSpace(*p)) {
        ++p;
    }
    return p;
}

// First whitespace unit or NUL of [p, end): where an element's name ends,
// in one scan instead of two.
inline const WideChar* FindSpaceOrNul(const WideChar* p, const WideChar* end)
{
#if defined(__SSE2__)
    if (const WideChar* hit = Detail::FirstInSteps(p, end, [](__m128i units) {
            return _mm_movemask_epi8(
                _mm_or_si128(Detail::Whitespace(units), _mm_cmpeq_epi16(units, _mm_setzero_si128())));
        })) {
        return hit;
    }
#endif
    while (p != end && *p != 0 && !Text::IsSpace(*p)) {
        ++p;
    }
    return p;
}

// First '>', quote or line feed of [p, end): the units that steer a tag scan.
inline const WideChar* FindTagSpecial(const WideChar* p, const WideChar* end)
{
#if defined(__SSE2__)
    if (const WideChar* hit =
            Detail::FirstInSteps(p, end, [](__m128i units) { return _mm_movemask_epi8(Detail::TagSpecial(units)); })) {
        return hit;
    }
#endif
    while (p != end && *p != u'>' && *p != u'"' && *p != u'\n') {
        ++p;
    }
    return p;
}

// How many units TagSpecialMask looks at.
constexpr std::size_t TagSpecialRun = 16;

// The '>', quote and line-feed units among the TagSpecialRun units at p, a
// bit each (bit i for p[i]): a tag's scan walks its specials from one mask
// instead of starting a search after each one.
inline unsigned TagSpecialMask(const WideChar* p)
{
#if defined(__SSE2__)
    // Lanes of -1 or 0 narrow to bytes of the same.
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_packs_epi16(Detail::TagSpecial(Detail::Load(p)), Detail::TagSpecial(Detail::Load(p + 8)))));
#else
    unsigned mask = 0;
    for (std::size_t i = 0; i < TagSpecialRun; ++i) {
        if (p[i] == u'>' || p[i] == u'"' || p[i] == u'\n') {
            mask |= 1u << i;
        }
    }
    return mask;
#endif
}

// How many units WideTagSpecialMask looks at.
constexpr std::size_t WideTagSpecialRun = 4 * TagSpecialRun;

// As TagSpecialMask over WideTagSpecialRun units: a whole usual tag.
inline std::uint64_t WideTagSpecialMask(const WideChar* p)
{
    return std::uint64_t{TagSpecialMask(p)} | (std::uint64_t{TagSpecialMask(p + TagSpecialRun)} << 16) |
           (std::uint64_t{TagSpecialMask(p + 2 * TagSpecialRun)} << 32) |
           (std::uint64_t{TagSpecialMask(p + 3 * TagSpecialRun)} << 48);
}

// The index of the lowest set bit of a mask other than 0.
inline unsigned LowestBit(std::uint64_t mask)
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(mask));
#else
    unsigned bit = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++bit;
    }
    return bit;
#endif
}

// First unit equal to c of [p, end).
inline const WideChar* Find(const WideChar* p, const WideChar* end, WideChar c)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    if (const WideChar* hit = Detail::FirstInSteps(
            p, end, [wanted](__m128i units) { return _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)); })) {
        return hit;
    }
#endif
    while (p != end && *p != c) {
        ++p;
    }
    return p;
}

// First unit of [p, end) that may break XML element content or an attribute
// value: "<", ">", "&", a quote, a control unit other than whitespace,
// U+FFFE or U+FFFF. Whitespace, which separates words, is not one.
inline const WideChar* FindXmlContentSpecial(const WideChar* p, const WideChar* end)
{
    const auto special = [](WideChar c) {
        return c <= 0x08 || (c >= 0x0E && c <= 0x1F) || c == u'<' || c == u'>' || c == u'&' || c == u'"' || c >= 0xFFFE;
    };
#if defined(__SSE2__)
    if (const WideChar* hit = Detail::FirstInSteps(p, end, [](__m128i units) {
            const __m128i control = _mm_or_si128(Detail::InRange(units, 0, 0x08), Detail::InRange(units, 0x0E, 0x11));
            return _mm_movemask_epi8(_mm_or_si128(control, Detail::MarkupOrNoncharacter(units)));
        })) {
        return hit;
    }
#endif
    while (p != end && !special(*p)) {
        ++p;
    }
    return p;
}

// First unit of [p, end) that may break an attribute value or change how it
// reads back: a control unit (whitespace too), "<", ">", "&", a quote,
// U+FFFE or U+FFFF.
inline const WideChar* FindMarkupOrControl(const WideChar* p, const WideChar* end)
{
    const auto special = [](WideChar c) {
        return c < 0x20 || c == u'<' || c == u'>' || c == u'&' || c == u'"' || c >= 0xFFFE;
    };
#if defined(__SSE2__)
    if (const WideChar* hit = Detail::FirstInSteps(p, end, [](__m128i units) {
            return _mm_movemask_epi8(
                _mm_or_si128(Detail::InRange(units, 0, 0x1F), Detail::MarkupOrNoncharacter(units)));
        })) {
        return hit;
    }
#endif
    while (p != end && !special(*p)) {
        ++p;
    }
    return p;
}

// First unit of [p, end) that is none of the ASCII units an XML name may
// hold: a letter, a digit, "_", ":", "-" or ".".
inline const WideChar* FindNonAsciiNameUnit(const WideChar* p, const WideChar* end)
{
    const auto nameUnit = [](WideChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u':' || c == u'-' || c == u'.';
    };
#if defined(__SSE2__)
    if (const WideChar* hit = Detail::FirstInSteps(p, end, [](__m128i units) {
            // Either case of a letter is the lower one with bit 5 set.
            const __m128i letter = Detail::InRange(_mm_or_si128(units, _mm_set1_epi16(0x20)), u'a', 25);
            const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'_')),
                                                            _mm_cmpeq_epi16(units, _mm_set1_epi16(u':'))),
                                               _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'-')),
                                                            _mm_cmpeq_epi16(units, _mm_set1_epi16(u'.'))));
            return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, Detail::InRange(units, u'0', 9)), marks)) ^
                   0xFFFF;
        })) {
        return hit;
    }
#endif
    while (p != end && nameUnit(*p)) {
        ++p;
    }
    return p;
}

// First unit of [p, end) that is neither a decimal digit nor whitespace:
// whether an array's text is whole numbers only.
inline const WideChar* FindNonDecimal(const WideChar* p, const WideChar* end)
{
    const auto decimal = [](WideChar c) { return (c >= u'0' && c <= u'9') || Text::IsSpace(c); };
#if defined(__SSE2__)
    if (const WideChar* hit = Detail::FirstInSteps(p, end, [](__m128i units) {
            return _mm_movemask_epi8(_mm_or_si128(Detail::InRange(units, u'0', 9), Detail::Whitespace(units))) ^ 0xFFFF;
        })) {
        return hit;
    }
#endif
    while (p != end && decimal(*p)) {
        ++p;
    }
    return p;
}

// Narrows the leading ASCII units of [in, in + size) to bytes at `out`,
// each control unit (below U+0020, or U+007F) as a blank so that a text
// stays on its line; eight at a time, stopping before the eight in which a
// unit is not ASCII. Returns how many units it narrowed (the caller does
// the rest its own way).
inline std::size_t NarrowAsciiRun(const WideChar* in, std::size_t size, char* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i firstPrintable = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 8 <= size; i += 8) {
        const __m128i units = Detail::Load(in + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        const __m128i bytes = _mm_packus_epi16(units, units);
        const __m128i control = _mm_or_si128(_mm_cmplt_epi8(bytes, firstPrintable), _mm_cmpeq_epi8(bytes, del));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(control, blank), _mm_andnot_si128(control, bytes)));
    }
#else
    static_cast<void>(in);
    static_cast<void>(size);
    static_cast<void>(out);
#endif
    return i;
}

// How many units of [p, end) equal c.
inline std::size_t Count(const WideChar* p, const WideChar* end, WideChar c)
{
    std::size_t count = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    while (end - p >= 8) {
        // Each lane counts its matches (a match is -1), for at most 0xFFFF
        // rounds before the lanes are added up.
        __m128i lanes = _mm_setzero_si128();
        for (int round = 0; round < 0xFFFF && end - p >= 8; ++round, p += 8) {
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(Detail::Load(p), wanted));
        }
        alignas(16) std::uint16_t sums[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), lanes);
        for (const std::uint16_t sum : sums) {
            count += sum;
        }
    }
#endif
    for (; p != end; ++p) {
        count += *p == c ? 1 : 0;
    }
    return count;
}

} // namespace Tessaly::CorvaneUtils::UnitScan
