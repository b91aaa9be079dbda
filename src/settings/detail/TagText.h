#pragma once

// The parts of a tag's text after its "<": the element's name and the
// markers (size, index, value) with what follows them. The reader's own
// rules, which the writer's output meets; nothing here reads a stream.

#include "platform/UnitScan.h"
#include <tandrelxml/platform/WideString.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace Tessaly::CorvaneUtils::Detail {

constexpr WideChar Quote = u'"';
constexpr WideChar LineFeed = u'\n';

// Whether two texts hold the same units: one memcmp, where == on views
// compares unit by unit for an order it then drops.
inline bool SameText(WideStringView a, WideStringView b) noexcept
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(WideChar)) == 0);
}

// The element's name: the tag's first run of non-whitespace, up to a NUL
// (the tree's names hold none).
inline WideStringView TagName(WideStringView tag)
{
    const WideChar* tagEnd = tag.data() + tag.size();
    const WideChar* name = tag.data();
    while (name != tagEnd && Text::IsSpace(*name)) {
        ++name;
    }
    const WideChar* nameEnd = UnitScan::FindSpaceOrNul(name, tagEnd);
    return WideStringView(name, static_cast<std::size_t>(nameEnd - name));
}

// The number after a marker, read as a wide stream reads an int: leading
// whitespace, optional sign, digits; 0 when there are none, clamped to the
// int range on overflow.
inline int ReadNumberAt(WideStringView text, std::size_t position)
{
    std::size_t i = position;
    while (i < text.size() && Text::IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long magnitude = 0;
    bool anyDigit = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        anyDigit = true;
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) {
            magnitude = magnitude * 10 + (text[i] - u'0');
        }
    }
    if (!anyDigit) {
        return 0;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Where the text after each marker's first occurrence begins (npos: the
// marker is absent). Every marker ends in '=' and a quote, so one pass over
// the tag's quotes finds all three.
struct TagMarkers {
    std::size_t size = WideString::npos;
    std::size_t index = WideString::npos;
    std::size_t value = WideString::npos;
};

inline bool WordEndsAt(const WideChar* text, std::size_t end, const WideChar* word, std::size_t length)
{
    return end >= length && std::char_traits<WideChar>::compare(text + end - length, word, length) == 0;
}

// Notes the marker that the quote at `at` may close.
inline void NoteMarkerAt(TagMarkers& markers, const WideChar* text, std::size_t at)
{
    if (at == 0 || text[at - 1] != u'=') {
        return;
    }
    const std::size_t equals = at - 1;
    if (markers.size == WideString::npos && WordEndsAt(text, equals, TANDREL_TEXT("size"), 4)) {
        markers.size = at + 1;
    } else if (markers.index == WideString::npos && WordEndsAt(text, equals, TANDREL_TEXT("index"), 5)) {
        markers.index = at + 1;
    } else if (markers.value == WideString::npos && WordEndsAt(text, equals, TANDREL_TEXT("value"), 5)) {
        markers.value = at + 1;
    }
}

inline TagMarkers FindMarkers(WideStringView tag)
{
    TagMarkers markers;
    const WideChar* text = tag.data();
    const WideChar* end = text + tag.size();
    for (const WideChar* quote = UnitScan::Find(text, end, Quote); quote != end;
         quote = UnitScan::Find(quote + 1, end, Quote)) {
        NoteMarkerAt(markers, text, static_cast<std::size_t>(quote - text));
    }
    return markers;
}

// Where a tag's quotes lie, as the scan of its body met them. A tag of two
// quotes and no line feed, all in one run (every tag the writer writes),
// has its markers and value told by them without another look at its text.
struct TagQuotes {
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    // A line feed, or a tag put together from more than one run.
    bool other = false;

    bool JustTwo() const noexcept { return count == 2 && !other; }
};

// As FindMarkers, for a tag whose only quotes are at `first` and `last`.
inline TagMarkers MarkersAtQuotes(WideStringView tag, std::size_t first, std::size_t last)
{
    TagMarkers markers;
    NoteMarkerAt(markers, tag.data(), first);
    NoteMarkerAt(markers, tag.data(), last);
    return markers;
}

// As ValueTextAt, for a tag without a line feed whose last quote is at
// `last`.
inline WideStringView ValueTextBeforeQuote(WideStringView tag, std::size_t begin, std::size_t last)
{
    const std::size_t end = last >= begin ? last : tag.size();
    return WideStringView(tag.data() + begin, end - begin);
}

// The run after the marker up to the first line feed, cut at its last quote
// if it has one.
inline WideStringView ValueTextAt(WideStringView tag, std::size_t begin)
{
    const WideChar* first = tag.data() + begin;
    const WideChar* last = UnitScan::Find(first, tag.data() + tag.size(), LineFeed);
    for (const WideChar* p = last; p != first; --p) {
        if (p[-1] == Quote) {
            last = p - 1;
            break;
        }
    }
    return WideStringView(first, static_cast<std::size_t>(last - first));
}

} // namespace Tessaly::CorvaneUtils::Detail
