#include "platform/TextBlockBuffer.h"
#include "platform/UnitScan.h"
#include "platform/wmembuf.h"
#include "settings/SettingsReadObserver.h"
#include "settings/detail/SettingsArena.h"
#include "settings/detail/SettingsStorage.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Tessaly::CorvaneUtils::SettingsDetail::SettingsArena;
using Tessaly::CorvaneUtils::SettingsDetail::SettingsStorage;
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

// Pulls code units from the stream's buffer and keeps the stream's state as
// the standard extractors would: end of input sets eofbit, a read that gets
// nothing sets failbit. Three kinds of buffer:
// - text in memory (wmembuf) is scanned where it lies;
// - drained blocks (TextBlockBuffer) are taken over by the tree and scanned
//   where they lie; what the tree keeps of them it keeps in place (stable);
// - any other buffer is copied out in blocks, and units taken but not used
//   are put back, so the stream is left just after the last unit consumed.
class CharSource {
public:
    explicit CharSource(WideIStream& stream) : m_stream(stream), m_buffer(stream.rdbuf())
    {
        if (m_buffer == nullptr || !stream.good()) {
            m_failed = true;
            m_buffer = nullptr;
            return;
        }
        m_memory = dynamic_cast<Tessaly::CorvaneUtils::wmembuf*>(m_buffer);
        if (m_memory != nullptr) {
            m_pos = m_memory->Next();
            m_end = m_memory->End();
            m_consumed = static_cast<std::size_t>(m_end - m_pos);
            return;
        }
        m_drained = dynamic_cast<Tessaly::CorvaneUtils::TextBlockBuffer*>(m_buffer);
    }

    CharSource(const CharSource&) = delete;
    CharSource& operator=(const CharSource&) = delete;

    ~CharSource()
    {
        if (m_memory != nullptr) {
            m_memory->Consume(static_cast<std::size_t>(m_pos - m_memory->Next()));
        } else if (m_drained == nullptr && m_buffer != nullptr) {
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

    // Drained blocks become the tree's: the arena releases them with it.
    void TakeBlocksInto(SettingsArena& arena)
    {
        if (m_drained == nullptr) {
            return;
        }
        const std::size_t current = m_drained->CurrentBlock();
        const WideChar* position = m_drained->Position();
        std::vector<Tessaly::CorvaneUtils::TextBlockBuffer::Block> blocks = m_drained->Release();
        std::size_t next = 0;
        try {
            for (; next < blocks.size(); ++next) {
                arena.Adopt(blocks[next].Units, blocks[next].Size * sizeof(WideChar));
            }
        } catch (...) {
            // Adopt frees the block it fails on; the rest are ours to free.
            for (++next; next < blocks.size(); ++next) {
                ::operator delete(blocks[next].Units);
            }
            throw;
        }
        m_blocks = std::move(blocks);
        m_nextBlock = current;
        for (std::size_t i = current; i < m_blocks.size(); ++i) {
            m_remainingAfter += m_blocks[i].Size;
        }
        if (current < m_blocks.size()) {
            EnterBlock();
            m_pos = position != nullptr ? position : m_pos;
            m_lineFrom = m_blockStart = m_pos;
        }
        m_stable = true;
    }

    bool Failed() const noexcept { return m_failed; }

    // Where reading is, and which block it is in: a range read within one
    // block can be looked at again as it lies.
    const WideChar* Here() const noexcept { return m_pos; }
    std::size_t BlockStamp() const noexcept { return m_blockStamp; }

    // Lines are counted only for an observer: the line feeds before the
    // current position, counted when asked for and before a block is left.
    void CountLines() noexcept
    {
        m_countingLines = true;
        m_lineFrom = m_blockStart = m_pos;
    }
    std::size_t LineHere() noexcept { return LineAt(m_pos); }
    // The line of the last unit read: at the end of a text that ends in a
    // line feed, the line that feed ends.
    std::size_t LineOfLastUnit() noexcept
    {
        const std::size_t line = LineHere();
        return line > 1 && m_pos != m_blockStart && m_pos[-1] == LineFeed ? line - 1 : line;
    }

    // As SkipPast, keeping up to `limit` units of what it skips in `text`;
    // false when there was nothing to skip (the input had ended).
    bool SkipPastKeeping(WideChar delimiter, WideString& text, std::size_t limit)
    {
        text.clear();
        bool any = false;
        if (m_failed) {
            return false;
        }
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                return any;
            }
            any = true;
            const WideChar* hit = Find(m_pos, m_end, delimiter);
            if (text.size() < limit) {
                text.append(m_pos, std::min(static_cast<std::size_t>(hit - m_pos), limit - text.size()));
            }
            if (hit != m_end) {
                m_pos = hit + 1;
                return true;
            }
            m_pos = m_end;
        }
    }

    // As SkipPast, noting the first unit other than whitespace that it skips:
    // its line, and the units from it up to a line feed (at most `limit`).
    bool SkipPastNoting(WideChar delimiter, WideString& text, std::size_t limit, std::size_t& line)
    {
        text.clear();
        bool noted = false;
        bool keeping = false;
        if (m_failed) {
            return false;
        }
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                return noted;
            }
            const WideChar* hit = Find(m_pos, m_end, delimiter);
            const WideChar* first = m_pos;
            if (!noted) {
                while (first != hit && IsSpace(*first)) {
                    ++first;
                }
                if (first != hit) {
                    noted = keeping = true;
                    line = LineAt(first);
                }
            }
            if (keeping) {
                // The noted text runs on to its line's end, across blocks.
                const WideChar* last = Find(first, hit, LineFeed);
                text.append(first, std::min(static_cast<std::size_t>(last - first), limit - text.size()));
                keeping = last == hit && text.size() < limit;
            }
            if (hit != m_end) {
                m_pos = hit + 1;
                return noted;
            }
            m_pos = m_end;
        }
    }

    // As SkipWord, the word kept in `word`.
    bool ReadWord(WideString& word)
    {
        word.clear();
        if (!SkipSpaceBeforeWord()) {
            return false;
        }
        TakeWordRuns([&word](const WideChar* run, std::size_t length) { word.append(run, length); });
        return true;
    }

    // Code units consumed so far and those still known to be available.
    std::size_t Consumed() const noexcept { return m_consumed - static_cast<std::size_t>(m_end - m_pos); }
    std::size_t KnownRemaining() const
    {
        std::size_t remaining = static_cast<std::size_t>(m_end - m_pos) + m_remainingAfter;
        if (m_buffer != nullptr && m_memory == nullptr && m_drained == nullptr && !m_atEnd) {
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
    bool AppendWord(CKivoProjectSettings::WordList& list, SettingsArena& arena)
    {
        if (!SkipSpaceBeforeWord()) {
            return false;
        }
        const WideChar* stop = FindSpace(m_pos, m_end);
        if (stop != m_end) {
            // The usual case: the word lies within the block.
            Store(SettingsStorage::AppendWord(list, arena), m_pos, static_cast<std::size_t>(stop - m_pos), m_stable,
                  arena);
            m_pos = stop;
            return true;
        }
        m_word.clear();
        TakeWordRuns([this](const WideChar* run, std::size_t length) { m_word.append(run, length); });
        Store(SettingsStorage::AppendWord(list, arena), m_word.data(), m_word.size(), false, arena);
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
    // the tag lies within it (the usual case, no copy; `stable` when the
    // block is the tree's), else into `spill`. The view holds until the next
    // read from this source.
    bool ReadTagBody(WideString& spill, WideStringView& tag, bool& stable)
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
                    stable = m_stable && !spilled;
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

    // Keeps units in the tree: in place when they are the tree's already.
    static void Store(CKivoProjectSettings::Text& text, const WideChar* units, std::size_t length, bool stable,
                      SettingsArena& arena)
    {
        if (stable) {
            SettingsStorage::ViewText(text, units, length);
        } else {
            SettingsStorage::AssignText(text, units, length, arena);
        }
    }

private:
    std::size_t LineAt(const WideChar* position) noexcept
    {
        m_lines += Count(m_lineFrom, position, LineFeed);
        m_lineFrom = position;
        return m_lines + 1;
    }

    // The line feeds of the block being left.
    void CountRestOfBlock() noexcept
    {
        if (m_countingLines) {
            m_lines += Count(m_lineFrom, m_end, LineFeed);
        }
    }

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

    void EnterBlock() noexcept
    {
        CountRestOfBlock();
        ++m_blockStamp;
        const auto& block = m_blocks[m_nextBlock++];
        m_pos = block.Units;
        m_lineFrom = m_blockStart = m_pos;
        m_end = block.Units + block.Size;
        m_remainingAfter -= block.Size;
        m_consumed += block.Size;
    }

    bool Refill()
    {
        if (m_stable) {
            while (m_nextBlock < m_blocks.size()) {
                EnterBlock();
                if (m_pos != m_end) {
                    return true;
                }
            }
            m_atEnd = true;
            return false;
        }
        if (m_buffer == nullptr || m_memory != nullptr || m_drained != nullptr || m_atEnd) {
            m_atEnd = true;
            return false;
        }
        CountRestOfBlock();
        using Traits = WideStreamBuf::traits_type;
        std::streamsize avail = m_buffer->in_avail();
        std::streamsize got = 0;
        // Units are copied out of the get area, never taken one by one as an
        // int_type: that form turns U+FFFF, the end-of-file value, into U+FFFD.
        if (avail <= 0) {
            // Where the end-of-file value is itself a unit (U+FFFF, with a
            // 16-bit wint_t on Windows), only the get area that sgetc fills
            // tells a unit from the end.
            const Traits::int_type next = m_buffer->sgetc();
            avail = m_buffer->in_avail();
            if (avail <= 0 && !Traits::eq_int_type(next, Traits::eof())) {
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
            m_pos = m_end = m_lineFrom = m_blockStart = m_block;
            return false;
        }
        m_pos = m_lineFrom = m_blockStart = m_block;
        ++m_blockStamp;
        m_end = m_block + got;
        m_consumed += static_cast<std::size_t>(got);
        return true;
    }

    static constexpr std::streamsize BlockSize = 4096;

    WideIStream& m_stream;
    WideStreamBuf* m_buffer;
    Tessaly::CorvaneUtils::wmembuf* m_memory = nullptr;
    Tessaly::CorvaneUtils::TextBlockBuffer* m_drained = nullptr;
    std::vector<Tessaly::CorvaneUtils::TextBlockBuffer::Block> m_blocks;
    std::size_t m_nextBlock = 0;
    std::size_t m_remainingAfter = 0;
    bool m_stable = false;
    WideChar m_block[BlockSize];
    WideString m_word;
    const WideChar* m_pos = m_block;
    const WideChar* m_end = m_block;
    std::size_t m_consumed = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_countingLines = false;
    std::size_t m_lines = 0;
    const WideChar* m_lineFrom = m_block;
    const WideChar* m_blockStart = m_block;
    std::size_t m_blockStamp = 0;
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
        if (markers.size == WideString::npos && WordEndsAt(text, equals, TANDREL_TEXT("size"), 4)) {
            markers.size = at + 1;
        } else if (markers.index == WideString::npos && WordEndsAt(text, equals, TANDREL_TEXT("index"), 5)) {
            markers.index = at + 1;
        } else if (markers.value == WideString::npos && WordEndsAt(text, equals, TANDREL_TEXT("value"), 5)) {
            markers.value = at + 1;
        }
    }
    return markers;
}

// The run after the marker up to the first line feed, cut at its last quote
// if it has one.
WideStringView ValueTextAt(WideStringView tag, std::size_t begin)
{
    const WideChar* first = tag.data() + begin;
    const WideChar* last = Find(first, tag.data() + tag.size(), LineFeed);
    for (const WideChar* p = last; p != first; --p) {
        if (p[-1] == Quote) {
            last = p - 1;
            break;
        }
    }
    return WideStringView(first, static_cast<std::size_t>(last - first));
}

// What the reader knows of a node while it reads it. Its entries arrive in
// document order, which is key order in what the writer wrote; only a node
// whose names come out of order needs an index to find its lists again, and
// it is sorted when its end tag (or the end of the input) is reached.
struct OpenNode {
    bool ArraysInOrder = true;
    bool ChildrenInOrder = true;
    std::unordered_map<WideStringView, std::size_t> ArrayIndex;
    std::unordered_map<WideStringView, std::size_t> ChildIndex;

    void Reset()
    {
        ArraysInOrder = true;
        ChildrenInOrder = true;
        ArrayIndex.clear();
        ChildIndex.clear();
    }
};

// Sorts a node's maps when its parse ends, however it ends.
class FinishOnExit {
public:
    explicit FinishOnExit(CKivoProjectSettings& node) noexcept : m_node(node) {}
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;
    ~FinishOnExit() { SettingsStorage::Finish(m_node); }

private:
    CKivoProjectSettings& m_node;
};

} // namespace

// The scanner for the settings text format; see CKivoProjectSettings::Read.
class SettingsReader {
public:
    SettingsReader(WideIStream& stream, Tessaly::CorvaneUtils::ISettingsReadObserver* observer)
        : m_source(stream), m_observer(observer)
    {
        if (m_observer != nullptr) {
            m_source.CountLines();
        }
    }

    void ReadDocument(CKivoProjectSettings& root, const CKivoProjectSettings::CallbackPtr& callback)
    {
        // A read replaces what the root held, so its memory can go first.
        root.Clear();
        SettingsArena& arena = SettingsStorage::MemoryForWriting(root);
        m_source.TakeBlocksInto(arena);
        // The two header lines are skipped whatever they hold.
        if (m_observer == nullptr) {
            m_source.SkipPast(LineFeed);
            m_source.SkipPast(LineFeed);
        } else {
            using Observer = Tessaly::CorvaneUtils::ISettingsReadObserver;
            for (std::size_t line = 1; line <= 2; ++line) {
                if (m_source.SkipPastKeeping(LineFeed, m_spill, Observer::HeaderTextLimit)) {
                    m_observer->HeaderLine(line, m_spill);
                }
            }
        }
        ReadSettings(root, TANDREL_TEXT("/settings"), callback, 0, arena);
        if (m_observer != nullptr && !m_rootClosed) {
            m_observer->InputEnded(m_source.LineOfLastUnit());
        }
    }

private:
    using Node = CKivoProjectSettings;
    template <class V> using Entry = typename Node::SortedMap<V>::Entry;

    OpenNode& StateAt(int depth)
    {
        while (m_open.size() <= static_cast<std::size_t>(depth)) {
            m_open.emplace_back();
        }
        return m_open[static_cast<std::size_t>(depth)];
    }

    // The node's entry of `name` in its arrays or children map, or null.
    template <class V>
    static Entry<V>* FindOpen(Node::SortedMap<V>& map, WideStringView name, bool& inOrder,
                              std::unordered_map<WideStringView, std::size_t>& index)
    {
        const std::size_t size = SettingsStorage::Size(map);
        Entry<V>* entries = SettingsStorage::Data(map);
        if (size == 0) {
            return nullptr;
        }
        const int order = entries[size - 1].first.View().compare(name);
        if (order == 0) {
            return entries + size - 1;
        }
        if (!inOrder) {
            const auto found = index.find(name);
            return found == index.end() ? nullptr : entries + found->second;
        }
        if (order < 0) {
            return nullptr;
        }
        const std::size_t at = SettingsStorage::LowerBound(map, name);
        if (entries[at].first.View() == name) {
            return entries + at;
        }
        // A name before the last one: from here on the names are out of
        // order, so they are indexed.
        inOrder = false;
        for (std::size_t i = 0; i < size; ++i) {
            index.emplace(entries[i].first.View(), i);
        }
        return nullptr;
    }

    // A new entry of `name` (kept as the tag holds it when that is stable).
    template <class V>
    static Entry<V>& AppendNamed(Node::SortedMap<V>& map, WideStringView name, bool stable, bool inOrder,
                                 std::unordered_map<WideStringView, std::size_t>& index, SettingsArena& arena)
    {
        const std::size_t position = SettingsStorage::Size(map);
        Entry<V>& entry = SettingsStorage::Append(map, arena);
        if (stable) {
            SettingsStorage::ViewName(entry.first, name.data(), name.size());
        } else {
            SettingsStorage::CopyName(entry.first, name.data(), name.size(), arena);
        }
        if (!inOrder) {
            index.emplace(entry.first.View(), position);
        }
        return entry;
    }

    // Returns the name as the tree keeps it.
    WideStringView StoreValue(Node& node, WideStringView name, bool stable, WideStringView value, SettingsArena& arena,
                              const CKivoProjectSettings::CallbackPtr& callback)
    {
        auto& values = SettingsStorage::Values(node);
        const std::size_t size = SettingsStorage::Size(values);
        Entry<Node::Text>* entry = nullptr;
        // A repeat of the last name overwrites it; any other repeat is
        // settled when the node is sorted (the last one wins).
        if (size > 0 && SettingsStorage::Data(values)[size - 1].first.View() == name) {
            entry = SettingsStorage::Data(values) + size - 1;
        } else {
            entry = &SettingsStorage::Append(values, arena);
            if (stable) {
                SettingsStorage::ViewName(entry->first, name.data(), name.size());
            } else {
                SettingsStorage::CopyName(entry->first, name.data(), name.size(), arena);
            }
        }
        CharSource::Store(entry->second, value.data(), value.size(), stable, arena);
        if (callback) {
            m_name.assign(name.data(), name.size());
            m_value.assign(value.data(), value.size());
            callback->Find(m_name, m_value);
        }
        return entry->first.View();
    }

    void ReadSettings(Node& node, const WideString& endTag, CKivoProjectSettings::CallbackPtr callback, int depth,
                      SettingsArena& arena)
    {
        node.EmptyMaps();
        StateAt(depth).Reset();
        const FinishOnExit finish(node);
        if (callback) {
            callback->Reset();
        }
        while (!m_source.Failed()) {
            std::size_t line = 0;
            if (m_observer == nullptr) {
                m_source.SkipPast(u'<');
            } else {
                if (m_source.SkipPastNoting(u'<', m_between,
                                            Tessaly::CorvaneUtils::ISettingsReadObserver::BetweenTextLimit, line)) {
                    m_observer->TextBetweenElements(line, m_between);
                }
                line = m_source.LineHere();
            }
            WideStringView tag;
            bool stable = false;
            if (!m_source.ReadTagBody(m_spill, tag, stable)) {
                return;
            }
            if (tag == endTag) {
                SettingsStorage::Finish(node);
                if (callback) {
                    callback->Replace(node);
                }
                if (depth == 0) {
                    m_rootClosed = true;
                }
                if (m_observer != nullptr) {
                    m_observer->NodeEnded(line);
                }
                return;
            }
            // The name is the tag's first run of non-whitespace, up to a NUL
            // (the tree's names hold none).
            const WideChar* tagEnd = tag.data() + tag.size();
            const WideChar* name = tag.data();
            while (name != tagEnd && IsSpace(*name)) {
                ++name;
            }
            const WideChar* nameEnd = FindSpace(name, tagEnd);
            nameEnd = Find(name, nameEnd, WideChar(0));
            const WideStringView nameView(name, static_cast<std::size_t>(nameEnd - name));
            const TagMarkers markers = FindMarkers(tag);
            if (markers.index != WideString::npos) {
                ReadChild(node, nameView, stable, ReadNumberAt(tag, markers.index), callback, depth, arena, line, tag);
                continue;
            }
            const int size = markers.size == WideString::npos ? -1 : ReadNumberAt(tag, markers.size);
            if (size >= 0) {
                OpenNode& state = StateAt(depth);
                auto& arrays = SettingsStorage::Arrays(node);
                auto* entry = FindOpen(arrays, nameView, state.ArraysInOrder, state.ArrayIndex);
                if (entry == nullptr) {
                    entry = &AppendNamed(arrays, nameView, stable, state.ArraysInOrder, state.ArrayIndex, arena);
                }
                ReadArray(entry->second, size, arena, line, entry->first.View());
                continue;
            }
            const WideStringView value =
                markers.value == WideString::npos ? WideStringView() : ValueTextAt(tag, markers.value);
            const WideStringView stored = StoreValue(node, nameView, stable, value, arena, callback);
            if (m_observer != nullptr) {
                m_observer->ValueRead(line, stored, value, tag, markers.value != WideString::npos);
            }
        }
    }

    void ReadChild(Node& node, WideStringView name, bool stable, int index,
                   const CKivoProjectSettings::CallbackPtr& callback, int depth, SettingsArena& arena, std::size_t line,
                   WideStringView tag)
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
        endTag.append(name.data(), name.size());
        const WideStringView nameInEndTag(endTag.data() + 1, name.size());
        if (index < 0) {
            if (m_observer != nullptr) {
                m_observer->NodeStarted(line, nameInEndTag, index, tag);
            }
            // No meaning: read the element so the scan stays in step, then drop it.
            CKivoProjectSettings scratch;
            ReadSettings(scratch, endTag, callback, depth + 1, SettingsStorage::MemoryForWriting(scratch));
            return;
        }
        auto& children = SettingsStorage::Children(node);
        OpenNode& state = StateAt(depth);
        auto* entry = FindOpen(children, nameInEndTag, state.ChildrenInOrder, state.ChildIndex);
        const std::size_t present = entry == nullptr ? 0 : entry->second.size();
        const auto wanted = static_cast<std::size_t>(index) + 1;
        if (present < wanted) {
            // Checked before the list is made, so a refused index leaves no
            // empty entry behind.
            const std::size_t growth = wanted - present;
            const std::size_t cost = std::max(UnitsPerNode, name.size());
            const std::size_t budget = m_source.Consumed() + m_source.KnownRemaining() + UnitAllowance;
            if (m_unitsCharged > budget || growth > (budget - m_unitsCharged) / cost) {
                throw CKivoReadLimitError("settings document gives child index " + std::to_string(index) +
                                          ", more children than its length can hold");
            }
        }
        if (entry == nullptr) {
            // A stable name lies in the tree's own blocks; any other is copied.
            entry = &AppendNamed(children, stable ? name : nameInEndTag, stable, state.ChildrenInOrder,
                                 state.ChildIndex, arena);
        }
        if (present < wanted) {
            m_unitsCharged += (wanted - present) * std::max(UnitsPerNode, name.size());
            SettingsStorage::Resize(entry->second, wanted, arena);
        }
        if (m_observer != nullptr) {
            m_observer->NodeStarted(line, entry->first.View(), index, tag);
        }
        ReadSettings(SettingsStorage::Nodes(entry->second)[static_cast<std::size_t>(index)], endTag, callback,
                     depth + 1, arena);
    }

    // `name` is the tree's, which the words read cannot move.
    void ReadArray(Node::WordList& list, int size, SettingsArena& arena, std::size_t line, WideStringView name)
    {
        const std::size_t before = list.size();
        // Reserve no more than the rest of the input can hold: each word
        // needs a unit and a separator. A repeated array at least doubles its
        // room, so that many repeats cost memory linear in their words, not
        // a new copy of the whole list each.
        const auto declared = static_cast<std::size_t>(size);
        const std::size_t room = std::min(declared, m_source.KnownRemaining() / 2 + 1);
        std::size_t wanted = before + room;
        if (before != 0 && wanted > list.capacity()) {
            wanted = std::max(wanted, 2 * list.capacity());
        }
        SettingsStorage::Reserve(list, wanted, arena);
        const std::size_t stamp = m_source.BlockStamp();
        const WideChar* start = m_source.Here();
        bool complete = true;
        for (std::size_t i = 0; i < declared; ++i) {
            if (!m_source.AppendWord(list, arena)) {
                complete = false;
                break;
            }
        }
        // The word after the array's words, normally its end tag.
        if (m_observer == nullptr) {
            if (complete) {
                m_source.SkipWord();
            }
            return;
        }
        const WideStringView text = m_source.BlockStamp() == stamp
                                        ? WideStringView(start, static_cast<std::size_t>(m_source.Here() - start))
                                        : WideStringView();
        const bool afterRead = complete && m_source.ReadWord(m_word);
        if (!afterRead) {
            m_word.clear();
        }
        m_observer->ArrayRead(line, name, size, list, before, text, m_word, afterRead);
    }

    CharSource m_source;
    Tessaly::CorvaneUtils::ISettingsReadObserver* m_observer;
    bool m_rootClosed = false;
    WideString m_between;
    WideString m_word;
    WideString m_spill;
    WideString m_name;
    WideString m_value;
    std::deque<WideString> m_endTags;
    std::deque<OpenNode> m_open;
    std::size_t m_unitsCharged = 0;
};

bool CKivoProjectSettings::Read(WideIStream& stream, const CallbackPtr& callback)
{
    SettingsReader reader(stream, nullptr);
    reader.ReadDocument(*this, callback);
    return true;
}

namespace Tessaly::CorvaneUtils {

bool ReadObserved(CKivoProjectSettings& root, WideIStream& stream, const CKivoProjectSettings::CallbackPtr& callback,
                  ISettingsReadObserver& observer)
{
    SettingsReader reader(stream, &observer);
    reader.ReadDocument(root, callback);
    return true;
}

} // namespace Tessaly::CorvaneUtils
