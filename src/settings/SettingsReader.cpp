#include "platform/UnitScan.h"
#include "platform/wmembuf.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace {

using Tessaly::CorvaneUtils::Text::IsSpace;
using namespace Tessaly::CorvaneUtils::UnitScan;

constexpr WideChar Quote = u'"';
constexpr WideChar LineFeed = u'\n';

// Each child node that a Read creates is charged sixteen code units, or its
// name's length if that is more, against the document's length plus a fixed
// allowance (4096 children of short names) for short or sparse documents. A
// real child costs more than that in text (its name twice and its tags), and
// an empty child written out takes a few times its charge, so what Write
// makes of a tree stays linear in the document it was read from.
constexpr std::size_t UnitsPerNode = 16;
constexpr std::size_t UnitAllowance = 4096 * UnitsPerNode;

// Pulls code units from the stream's buffer in blocks and keeps the stream's
// state as the standard extractors would: end of input sets eofbit, a read
// that gets nothing sets failbit. Units taken but not used are put back, so
// the stream is left just after the last unit the reader consumed.
class CharSource {
public:
    explicit CharSource(WideIStream& stream) : m_stream(stream), m_buffer(stream.rdbuf())
    {
        if (m_buffer == nullptr || !stream.good()) {
            m_failed = true;
            m_buffer = nullptr;
            return;
        }
        // Text already in memory is scanned where it lies, without a copy.
        m_memory = dynamic_cast<Tessaly::CorvaneUtils::wmembuf*>(m_buffer);
        if (m_memory != nullptr) {
            m_pos = m_memory->Next();
            m_end = m_memory->End();
            m_consumed = static_cast<std::size_t>(m_end - m_pos);
        }
    }

    CharSource(const CharSource&) = delete;
    CharSource& operator=(const CharSource&) = delete;

    ~CharSource()
    {
        if (m_memory != nullptr) {
            m_memory->Consume(static_cast<std::size_t>(m_pos - m_memory->Next()));
        } else if (m_buffer != nullptr) {
            while (m_end > m_pos) {
                if (WideStreamBuf::traits_type::eq_int_type(m_buffer->sputbackc(*--m_end),
                                                            WideStreamBuf::traits_type::eof())) {
                    break;
                }
            }
        }
        std::ios_base::iostate state = std::ios_base::goodbit;
        if (m_atEnd) {
            state |= std::ios_base::eofbit;
        }
        if (m_failed) {
            state |= std::ios_base::failbit;
        }
        if (state != std::ios_base::goodbit) {
            try {
                m_stream.setstate(state);
            } catch (...) {
                // A stream that throws on its state cannot report it here.
            }
        }
    }

    bool Failed() const noexcept { return m_failed; }

    // Code units consumed so far and those still known to be available.
    std::size_t Consumed() const noexcept { return m_consumed - static_cast<std::size_t>(m_end - m_pos); }
    std::size_t KnownRemaining() const
    {
        std::size_t remaining = static_cast<std::size_t>(m_end - m_pos);
        if (m_buffer != nullptr && m_memory == nullptr && !m_atEnd) {
            const std::streamsize avail = m_buffer->in_avail();
            if (avail > 0) {
                remaining += static_cast<std::size_t>(avail);
            }
        }
        return remaining;
    }

    // Discards units up to and including the next `delimiter`. End of input
    // sets only eofbit, as ignore() does.
    void SkipPast(WideChar delimiter)
    {
        if (m_failed) {
            return;
        }
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                return;
            }
            const WideChar* hit = Find(m_pos, m_end, delimiter);
            if (hit != m_end) {
                m_pos = hit + 1;
                return;
            }
            m_pos = m_end;
        }
    }

    // As `stream >> word` into the list: skips whitespace, then takes a run
    // of other units; false (failbit) when only whitespace was left.
    bool AppendWord(std::vector<WideString>& list)
    {
        if (!SkipSpaceBeforeWord()) {
            return false;
        }
        const WideChar* stop = FindSpace(m_pos, m_end);
        if (stop != m_end) {
            // The usual case: the word lies within the block.
            list.emplace_back(m_pos, static_cast<std::size_t>(stop - m_pos));
            m_pos = stop;
            return true;
        }
        WideString word;
        TakeWordRuns([&word](const WideChar* run, std::size_t length) { word.append(run, length); });
        list.push_back(std::move(word));
        return true;
    }

    // As AppendWord, the word dropped.
    bool SkipWord()
    {
        if (!SkipSpaceBeforeWord()) {
            return false;
        }
        TakeWordRuns([](const WideChar*, std::size_t) {});
        return true;
    }

    // The quote-aware scan of a tag's text after its "<"; false when the
    // input ends first. The text comes back as a view: into the block when
    // the tag lies within it (the usual case, no copy), else into `spill`.
    // The view holds until the next read from this source.
    bool ReadTagBody(WideString& spill, WideStringView& tag)
    {
        if (m_failed || m_atEnd) {
            m_failed = true;
            return false;
        }
        bool insideQuotes = false;
        bool spilled = false;
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                m_failed = true;
                return false;
            }
            const WideChar* start = m_pos;
            while ((m_pos = FindTagSpecial(m_pos, m_end)) != m_end) {
                const WideChar c = *m_pos;
                if ((c == u'>' && !insideQuotes) || (c == LineFeed && insideQuotes)) {
                    const auto length = static_cast<std::size_t>(m_pos - start);
                    ++m_pos;
                    if (spilled) {
                        spill.append(start, length);
                        tag = spill;
                    } else {
                        tag = WideStringView(start, length);
                    }
                    if (c == LineFeed) {
                        // Cut back to the last quote, which stays.
                        tag = tag.substr(0, tag.rfind(Quote) + 1);
                    }
                    return true;
                }
                if (c == Quote) {
                    insideQuotes = !insideQuotes;
                }
                ++m_pos;
            }
            if (!spilled) {
                spill.clear();
                spilled = true;
            }
            spill.append(start, static_cast<std::size_t>(m_pos - start));
        }
    }

private:
    bool SkipSpaceBeforeWord()
    {
        if (m_failed || m_atEnd) {
            m_failed = true;
            return false;
        }
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                m_failed = true;
                return false;
            }
            while (m_pos != m_end && IsSpace(*m_pos)) {
                ++m_pos;
            }
            if (m_pos != m_end) {
                return true;
            }
        }
    }

    // Hands the word's units to take, a run per block; end of input ends the
    // word (eofbit only).
    template <class Take> void TakeWordRuns(Take take)
    {
        for (;;) {
            const WideChar* start = m_pos;
            m_pos = FindSpace(m_pos, m_end);
            take(start, static_cast<std::size_t>(m_pos - start));
            if (m_pos != m_end || !Refill()) {
                return;
            }
        }
    }

    bool Refill()
    {
        if (m_buffer == nullptr || m_memory != nullptr || m_atEnd) {
            m_atEnd = true;
            return false;
        }
        using Traits = WideStreamBuf::traits_type;
        std::streamsize avail = m_buffer->in_avail();
        std::streamsize got = 0;
        // Units are copied out of the get area, never taken one by one as an
        // int_type: that form turns U+FFFF, the end-of-file value, into U+FFFD.
        if (avail <= 0 && !Traits::eq_int_type(m_buffer->sgetc(), Traits::eof())) {
            avail = m_buffer->in_avail();
            if (avail <= 0) {
                // A buffer without a get area has no other way to hand them out.
                m_block[0] = Traits::to_char_type(m_buffer->sbumpc());
                got = 1;
            }
        }
        if (avail > 0) {
            got = m_buffer->sgetn(m_block, std::min<std::streamsize>(avail, BlockSize));
        }
        if (got <= 0) {
            m_atEnd = true;
            m_pos = m_end = m_block;
            return false;
        }
        m_pos = m_block;
        m_end = m_block + got;
        m_consumed += static_cast<std::size_t>(got);
        return true;
    }

    static constexpr std::streamsize BlockSize = 4096;

    WideIStream& m_stream;
    WideStreamBuf* m_buffer;
    Tessaly::CorvaneUtils::wmembuf* m_memory = nullptr;
    WideChar m_block[BlockSize];
    const WideChar* m_pos = m_block;
    const WideChar* m_end = m_block;
    std::size_t m_consumed = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

// The number after a marker, read as a wide stream reads an int: leading
// whitespace, optional sign, digits; 0 when there are none, clamped to the
// int range on overflow.
int ReadNumberAt(WideStringView text, std::size_t position)
{
    std::size_t i = position;
    while (i < text.size() && IsSpace(text[i])) {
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

bool WordEndsAt(const WideChar* text, std::size_t end, const WideChar* word, std::size_t length)
{
    return end >= length && std::char_traits<WideChar>::compare(text + end - length, word, length) == 0;
}

TagMarkers FindMarkers(WideStringView tag)
{
    TagMarkers markers;
    const WideChar* text = tag.data();
    const WideChar* end = text + tag.size();
    for (const WideChar* quote = Find(text, end, Quote); quote != end; quote = Find(quote + 1, end, Quote)) {
        const auto at = static_cast<std::size_t>(quote - text);
        if (at == 0 || text[at - 1] != u'=') {
            continue;
        }
        const std::size_t equals = at - 1;
        if (markers.size == WideString::npos && WordEndsAt(text, equals, u"size", 4)) {
            markers.size = at + 1;
        } else if (markers.index == WideString::npos && WordEndsAt(text, equals, u"index", 5)) {
            markers.index = at + 1;
        } else if (markers.value == WideString::npos && WordEndsAt(text, equals, u"value", 5)) {
            markers.value = at + 1;
        }
    }
    return markers;
}

void ValueTextAt(WideStringView tag, std::size_t begin, WideString& value)
{
    // The run after the marker up to the first line feed, cut at its last
    // quote if it has one.
    const WideChar* first = tag.data() + begin;
    const WideChar* last = Find(first, tag.data() + tag.size(), LineFeed);
    for (const WideChar* p = last; p != first; --p) {
        if (p[-1] == Quote) {
            last = p - 1;
            break;
        }
    }
    value.assign(first, static_cast<std::size_t>(last - first));
}

} // namespace

// The scanner for the settings text format; see CKivoProjectSettings::Read.
class SettingsReader {
public:
    explicit SettingsReader(WideIStream& stream) : m_source(stream) {}

    void ReadDocument(CKivoProjectSettings& root, const CKivoProjectSettings::CallbackPtr& callback)
    {
        // The two header lines are skipped whatever they hold.
        m_source.SkipPast(LineFeed);
        m_source.SkipPast(LineFeed);
        ReadSettings(root, u"/settings", callback, 0);
    }

private:
    void ReadSettings(CKivoProjectSettings& node, const WideString& endTag, CKivoProjectSettings::CallbackPtr callback,
                      int depth)
    {
        node.Clear();
        if (callback) {
            callback->Reset();
        }
        while (!m_source.Failed()) {
            m_source.SkipPast(u'<');
            WideStringView tag;
            if (!m_source.ReadTagBody(m_spill, tag)) {
                return;
            }
            if (tag == endTag) {
                if (callback) {
                    callback->Replace(node);
                }
                return;
            }
            // The name is the tag's first run of non-whitespace.
            const WideChar* tagBegin = tag.data();
            const WideChar* tagEnd = tagBegin + tag.size();
            const WideChar* name = tagBegin;
            while (name != tagEnd && IsSpace(*name)) {
                ++name;
            }
            const std::size_t nameLength = static_cast<std::size_t>(FindSpace(name, tagEnd) - name);
            const TagMarkers markers = FindMarkers(tag);
            if (markers.index != WideString::npos) {
                ReadChild(node, name, nameLength, ReadNumberAt(tag, markers.index), callback, depth);
                continue;
            }
            const int size = markers.size == WideString::npos ? -1 : ReadNumberAt(tag, markers.size);
            if (size >= 0) {
                ReadArray(node.m_arrays[CKivoString(name, nameLength)], size);
                continue;
            }
            WideString& stored = node.m_values[CKivoString(name, nameLength)];
            if (markers.value == WideString::npos) {
                stored.clear();
            } else {
                ValueTextAt(tag, markers.value, stored);
            }
            if (callback) {
                m_name.assign(name, nameLength);
                callback->Find(m_name, stored);
            }
        }
    }

    void ReadChild(CKivoProjectSettings& node, const WideChar* name, std::size_t nameLength, int index,
                   const CKivoProjectSettings::CallbackPtr& callback, int depth)
    {
        if (depth + 1 > CKivoProjectSettings::MaxReadDepth) {
            throw CKivoReadLimitError("settings document nests indexed elements deeper than " +
                                      std::to_string(CKivoProjectSettings::MaxReadDepth) + " levels");
        }
        // One end-tag text per depth, reused: the name lives in the tag text, which
        // the child's parse overwrites.
        if (m_endTags.size() <= static_cast<std::size_t>(depth + 1)) {
            m_endTags.resize(static_cast<std::size_t>(depth + 2));
        }
        WideString& endTag = m_endTags[static_cast<std::size_t>(depth + 1)];
        endTag.assign(1, u'/');
        endTag.append(name, nameLength);
        if (index < 0) {
            // No meaning: read the element so the scan stays in step, then drop it.
            CKivoProjectSettings scratch;
            ReadSettings(scratch, endTag, callback, depth + 1);
            return;
        }
        CKivoString key(endTag.data() + 1, nameLength);
        auto it = node.m_children.lower_bound(key);
        const bool present = it != node.m_children.end() && !(key < it->first);
        const std::size_t existing = present ? it->second.size() : 0;
        const auto wanted = static_cast<std::size_t>(index) + 1;
        if (existing < wanted) {
            // Checked before the list is made, so a refused index leaves no
            // empty entry behind.
            const std::size_t growth = wanted - existing;
            const std::size_t cost = std::max(UnitsPerNode, nameLength);
            const std::size_t budget = m_source.Consumed() + m_source.KnownRemaining() + UnitAllowance;
            if (m_unitsCharged > budget || growth > (budget - m_unitsCharged) / cost) {
                throw CKivoReadLimitError("settings document gives child index " + std::to_string(index) +
                                          ", more children than its length can hold");
            }
            if (!present) {
                it = node.m_children.emplace_hint(it, std::move(key), std::vector<CKivoProjectSettings>());
            }
            m_unitsCharged += growth * cost;
            it->second.resize(wanted);
        }
        ReadSettings(it->second[static_cast<std::size_t>(index)], endTag, callback, depth + 1);
    }

    void ReadArray(std::vector<WideString>& list, int size)
    {
        // Reserve no more than the rest of the input can hold: each word
        // needs a unit and a separator.
        const auto declared = static_cast<std::size_t>(size);
        const std::size_t room = std::min(declared, m_source.KnownRemaining() / 2 + 1);
        if (list.capacity() < room) {
            list.reserve(room);
        }
        for (std::size_t i = 0; i < declared; ++i) {
            if (!m_source.AppendWord(list)) {
                return;
            }
        }
        // The word after the array's words, normally its end tag.
        m_source.SkipWord();
    }

    CharSource m_source;
    WideString m_spill;
    WideString m_name;
    std::deque<WideString> m_endTags;
    std::size_t m_unitsCharged = 0;
};

bool CKivoProjectSettings::Read(WideIStream& stream, const CallbackPtr& callback)
{
    SettingsReader reader(stream);
    reader.ReadDocument(*this, callback);
    return true;
}
