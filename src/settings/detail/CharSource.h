#pragma once

#include "platform/PulledTextBuffer.h"
#include "platform/TextBlockBuffer.h"
#include "platform/UnitScan.h"
#include "platform/wmembuf.h"
#include "settings/detail/SettingsArena.h"
#include "settings/detail/SettingsStorage.h"
#include "settings/detail/TagText.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <limits>
#include <string>
#include <vector>

namespace Tessaly::CorvaneUtils::Detail {

// Pulls code units from the stream's buffer and keeps the stream's state as
// the standard extractors would: end of input sets eofbit, a read that gets
// nothing sets failbit. Three kinds of buffer:
// - text in memory (wmembuf) is scanned where it lies;
// - drained blocks (TextBlockBuffer) are taken over by the tree and scanned
//   where they lie; what the tree keeps of them it keeps in place (stable);
// - a pulled text (PulledTextBuffer) is scanned in its block, which is
//   refilled when left: what the tree keeps is copied;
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
        m_memory = dynamic_cast<wmembuf*>(m_buffer);
        if (m_memory != nullptr) {
            m_pos = m_memory->Next();
            m_end = m_memory->End();
            m_consumed = static_cast<std::size_t>(m_end - m_pos);
            return;
        }
        m_pulled = dynamic_cast<PulledTextBuffer*>(m_buffer);
        if (m_pulled != nullptr) {
            m_pos = m_lineFrom = m_blockStart = m_pulled->Next();
            m_end = m_pulled->End();
            m_consumed = static_cast<std::size_t>(m_end - m_pos);
            return;
        }
        m_drained = dynamic_cast<TextBlockBuffer*>(m_buffer);
    }

    CharSource(const CharSource&) = delete;
    CharSource& operator=(const CharSource&) = delete;

    ~CharSource()
    {
        // What is handed back (to a wmembuf, or put back into a stream) is
        // the rest of the current block.
        assert(m_pos <= m_end);
        if (m_memory != nullptr) {
            m_memory->Consume(static_cast<std::size_t>(m_pos - m_memory->Next()));
        } else if (m_pulled != nullptr) {
            m_pulled->Consume(static_cast<std::size_t>(m_pos - m_pulled->Next()));
        } else if (m_drained == nullptr && m_buffer != nullptr) {
            // Text read ahead came after the current block's rest: it goes back first.
            while (m_ahead.size() > m_aheadAt) {
                const WideChar unit = m_ahead.back();
                m_ahead.pop_back();
                if (WideStreamBuf::traits_type::eq_int_type(m_buffer->sputbackc(unit),
                                                            WideStreamBuf::traits_type::eof())) {
                    m_end = m_pos;
                    break;
                }
            }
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
        std::vector<TextBlockBuffer::Block> blocks = m_drained->Release();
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
    // Where the current block's units begin (as far as they are read).
    const WideChar* BlockStart() const noexcept { return m_blockStart; }

    // Lines are counted only for an observer: the line feeds before the
    // current position, counted when asked for and before a block is left.
    void CountLines() noexcept
    {
        m_countingLines = true;
        m_lineFrom = m_blockStart = m_pos;
    }
    // The line of a unit of the current block, at or after the last one
    // asked about.
    std::size_t LineAt(const WideChar* position) noexcept
    {
        // Lines are counted forwards within the current block only.
        assert(m_lineFrom <= position && position <= m_end);
        m_lines += UnitScan::Count(m_lineFrom, position, LineFeed);
        m_lineFrom = position;
        return m_lines + 1;
    }
    std::size_t LineHere() noexcept { return LineAt(m_pos); }
    // The line of the last unit read: at the end of a text that ends in a
    // line feed, the line that feed ends.
    std::size_t LineOfLastUnit() noexcept
    {
        const std::size_t line = LineHere();
        const WideChar last = m_pos != m_blockStart ? m_pos[-1] : m_lastOfBlockLeft;
        return line > 1 && last == LineFeed ? line - 1 : line;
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
        std::size_t remaining =
            static_cast<std::size_t>(m_end - m_pos) + m_remainingAfter + (m_ahead.size() - m_aheadAt);
        if (m_pulled != nullptr) {
            return remaining + m_pulled->AheadUnits();
        }
        if (m_buffer != nullptr && m_memory == nullptr && m_drained == nullptr && !m_atEnd && !m_streamEnded) {
            const std::streamsize avail = m_buffer->in_avail();
            if (avail > 0) {
                remaining += static_cast<std::size_t>(avail);
            }
        }
        return remaining;
    }

    // Whether the text, read and unread, holds at least `units` code units.
    // A stream that cannot say how much is left is read ahead until it has
    // shown that many or ended, so the answer does not depend on how its
    // text is buffered; what is read ahead is the text itself.
    bool HoldsAtLeast(std::size_t units)
    {
        for (;;) {
            const std::size_t known = Consumed() + KnownRemaining();
            if (known >= units) {
                return true;
            }
            if (m_pulled != nullptr) {
                if (m_atEnd || !m_pulled->ReadAhead()) {
                    return false;
                }
                continue;
            }
            if (m_stable || m_buffer == nullptr || m_memory != nullptr || m_drained != nullptr || m_atEnd ||
                m_streamEnded) {
                return false;
            }
            const std::size_t held = m_ahead.size();
            m_ahead.resize(held + static_cast<std::size_t>(BlockSize));
            const std::streamsize got = Pull(m_ahead.data() + held);
            m_ahead.resize(held + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
            if (got <= 0) {
                m_streamEnded = true;
            }
        }
    }

    // Discards units up to and including the next `delimiter`, handing what
    // it skips to `sink` as sink(first, last), a run per block; false when
    // there was nothing to skip (the input had ended). End of input sets
    // only eofbit, as ignore() does.
    template <class Sink> bool SkipPast(WideChar delimiter, Sink&& sink)
    {
        if (m_failed) {
            return false;
        }
        bool any = false;
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                return any;
            }
            any = true;
            const WideChar* hit = UnitScan::Find(m_pos, m_end, delimiter);
            sink(static_cast<const WideChar*>(m_pos), hit);
            if (hit != m_end) {
                m_pos = hit + 1;
                return true;
            }
            m_pos = m_end;
        }
    }
    // Past a line feed and the "<" after it, the text between two tags that
    // the writer writes; false, with nothing consumed, for any other text.
    // Spares the usual gap a scan whose end varies with it.
    bool SkipLineFeedAndOpen() noexcept
    {
        if (!m_failed && m_end - m_pos >= 2 && m_pos[0] == LineFeed && m_pos[1] == u'<') {
            m_pos += 2;
            return true;
        }
        return false;
    }
    bool SkipPast(WideChar delimiter)
    {
        return SkipPast(delimiter, [](const WideChar*, const WideChar*) {});
    }

    // As `stream >> word` into the list: skips whitespace, then takes a run
    // of other units; false (failbit) when only whitespace was left.
    bool AppendWord(CKivoProjectSettings::WordList& list, SettingsArena& arena)
    {
        if (!SkipSpaceBeforeWord()) {
            return false;
        }
        const WideChar* stop = UnitScan::FindSpace(m_pos, m_end);
        if (stop != m_end) {
            // The usual case: the word lies within the block.
            CKivoProjectSettings::Text& word = SettingsStorage::AppendWord(list, arena);
            const auto length = static_cast<std::size_t>(stop - m_pos);
            if (m_stable) {
                SettingsStorage::ViewText(word, m_pos, length);
            } else {
                SettingsStorage::CopyIntoEmptyText(word, m_pos, length, arena);
            }
            m_pos = stop;
            return true;
        }
        m_word.clear();
        TakeWordRuns([this](const WideChar* run, std::size_t length) { m_word.append(run, length); });
        Store(SettingsStorage::AppendWord(list, arena), m_word.data(), m_word.size(), false, arena);
        return true;
    }

    // As AppendWord for up to `count` words, while each lies within the
    // block with whitespace after it there: the words the list gained. The
    // list must have room for them. The scan runs on local pointers, so that
    // what it writes into the list cannot make it load them again; a word at
    // the block's end is left to AppendWord. Words the tree does not hold
    // already are copied together once they are found.
    std::size_t AppendWordsInBlock(CKivoProjectSettings::WordList& list, std::size_t count, SettingsArena& arena)
    {
        if (m_failed || m_atEnd || count == 0) {
            return 0;
        }
        const WideChar* p = m_pos;
        const WideChar* const end = m_end;
        // A block longer than a text may be is looked at up to that length.
        const std::size_t longest = std::numeric_limits<std::uint32_t>::max();
        const WideChar* const last = static_cast<std::size_t>(end - p) > longest ? p + longest : end;
        std::size_t appended = 0;
        std::size_t units = 0;
        SkipBlanks(p, last);
        for (;;) {
            const WideChar* const stop = UnitScan::FindSpace(p, last);
            if (stop == last) {
                break;
            }
            const auto length = static_cast<std::uint32_t>(stop - p);
            SettingsStorage::AppendViewedWord(list, p, length);
            units += length;
            p = stop;
            if (++appended == count) {
                break;
            }
            // The whitespace unit that ended the word, then any more.
            ++p;
            SkipBlanks(p, last);
        }
        m_pos = p;
        if (!m_stable && appended != 0) {
            SettingsStorage::CopyViewedWords(list, list.size() - appended, units, arena);
        }
        return appended;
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
    bool ReadTagBody(WideString& spill, WideStringView& tag, bool& stable, TagQuotes& quotes)
    {
        quotes = TagQuotes();
        if (m_failed || m_atEnd) {
            m_failed = true;
            return false;
        }
        if (static_cast<std::size_t>(m_end - m_pos) >= UnitScan::WideTagSpecialRun &&
            ReadUsualTag(tag, stable, quotes)) {
            return true;
        }
        bool insideQuotes = false;
        bool spilled = false;
        const WideChar* start = m_pos;
        // The tag's end, or the state after another special unit.
        const auto ends = [&](const WideChar* at) {
            const WideChar c = *at;
            if ((c == u'>' && !insideQuotes) || (c == LineFeed && insideQuotes)) {
                const auto length = static_cast<std::size_t>(at - start);
                m_pos = at + 1;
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
                quotes.other = quotes.other || spilled || c == LineFeed;
                return true;
            }
            if (c == Quote) {
                insideQuotes = !insideQuotes;
                quotes.last = static_cast<std::size_t>(at - start);
                if (quotes.count++ == 0) {
                    quotes.first = quotes.last;
                }
            } else if (c == LineFeed) {
                quotes.other = true;
            }
            return false;
        };
        for (;;) {
            if (m_pos == m_end && !Refill()) {
                m_failed = true;
                return false;
            }
            start = m_pos;
            const WideChar* p = m_pos;
            // The specials of each run in turn from one mask; the block's
            // last units one search at a time.
            while (static_cast<std::size_t>(m_end - p) >= UnitScan::TagSpecialRun) {
                for (unsigned mask = UnitScan::TagSpecialMask(p); mask != 0; mask &= mask - 1) {
                    if (ends(p + UnitScan::LowestBit(mask))) {
                        return true;
                    }
                }
                p += UnitScan::TagSpecialRun;
            }
            while ((p = UnitScan::FindTagSpecial(p, m_end)) != m_end) {
                if (ends(p)) {
                    return true;
                }
                ++p;
            }
            m_pos = m_end;
            if (!spilled) {
                spill.clear();
                spilled = true;
            }
            spill.append(start, static_cast<std::size_t>(m_pos - start));
        }
    }

    // The two forms the writer writes, told from where the first specials of
    // one wide mask lie: a tag that ends at its first special (an end tag),
    // or one of two quotes and then its end. Anything else is left to the
    // full scan, with nothing consumed. Needs WideTagSpecialRun units.
    bool ReadUsualTag(WideStringView& tag, bool& stable, TagQuotes& quotes) noexcept
    {
        const WideChar* const p = m_pos;
        const std::uint64_t mask = UnitScan::WideTagSpecialMask(p);
        if (mask == 0) {
            return false;
        }
        const unsigned first = UnitScan::LowestBit(mask);
        const std::uint64_t rest = mask & (mask - 1);
        std::size_t end = first;
        if (p[first] != u'>') {
            const std::uint64_t after = rest & (rest - 1);
            if (after == 0 || p[first] != Quote) {
                return false;
            }
            const unsigned second = UnitScan::LowestBit(rest);
            end = UnitScan::LowestBit(after);
            if (p[second] != Quote || p[end] != u'>') {
                return false;
            }
            quotes.count = 2;
            quotes.first = first;
            quotes.last = second;
        }
        tag = WideStringView(p, end);
        stable = m_stable;
        m_pos = p + end + 1;
        return true;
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
    // The line feeds of the block being left, and its last unit.
    void CountRestOfBlock() noexcept
    {
        if (m_end != m_blockStart) {
            m_lastOfBlockLeft = m_end[-1];
        }
        if (m_countingLines) {
            m_lines += UnitScan::Count(m_lineFrom, m_end, LineFeed);
        }
    }

    static void SkipBlanks(const WideChar*& p, const WideChar* end) noexcept
    {
        // A unit above the blank is no whitespace: the usual first unit.
        while (p != end && *p <= u' ' && Text::IsSpace(*p)) {
            ++p;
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
            while (m_pos != m_end && Text::IsSpace(*m_pos)) {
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
            m_pos = UnitScan::FindSpace(m_pos, m_end);
            take(start, static_cast<std::size_t>(m_pos - start));
            if (m_pos != m_end || !Refill()) {
                return;
            }
        }
    }

    void EnterBlock() noexcept
    {
        assert(m_nextBlock < m_blocks.size() && m_remainingAfter >= m_blocks[m_nextBlock].Size);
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
        // A block is left only when it is read to its end: nothing is skipped.
        assert(m_pos == m_end);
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
        if (m_pulled != nullptr && !m_atEnd) {
            return NextPulledBlock();
        }
        if (m_buffer == nullptr || m_memory != nullptr || m_drained != nullptr || m_atEnd) {
            m_atEnd = true;
            return false;
        }
        CountRestOfBlock();
        std::streamsize got = 0;
        if (m_aheadAt < m_ahead.size()) {
            got =
                static_cast<std::streamsize>(std::min(m_ahead.size() - m_aheadAt, static_cast<std::size_t>(BlockSize)));
            std::copy_n(m_ahead.data() + m_aheadAt, got, m_block);
            m_aheadAt += static_cast<std::size_t>(got);
            if (m_aheadAt == m_ahead.size()) {
                WideString().swap(m_ahead);
                m_aheadAt = 0;
            }
        } else if (!m_streamEnded) {
            got = Pull(m_block);
        }
        if (got <= 0) {
            m_atEnd = true;
            ++m_blockStamp;
            m_pos = m_end = m_lineFrom = m_blockStart = m_block;
            return false;
        }
        m_pos = m_lineFrom = m_blockStart = m_block;
        ++m_blockStamp;
        m_end = m_block + got;
        m_consumed += static_cast<std::size_t>(got);
        return true;
    }

    // The pulled text's next block, scanned where it lies; what the last one
    // held is gone once this returns.
    bool NextPulledBlock()
    {
        CountRestOfBlock();
        m_pulled->Consume(static_cast<std::size_t>(m_end - m_pulled->Next()));
        // A new stamp either way: the block a range began in is gone.
        ++m_blockStamp;
        if (!m_pulled->NextBlock()) {
            m_atEnd = true;
            m_pos = m_end = m_lineFrom = m_blockStart = nullptr;
            return false;
        }
        m_pos = m_lineFrom = m_blockStart = m_pulled->Next();
        m_end = m_pulled->End();
        m_consumed += static_cast<std::size_t>(m_end - m_pos);
        return true;
    }

    // Up to BlockSize units from the stream's buffer into `into`.
    std::streamsize Pull(WideChar* into)
    {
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
                into[0] = Traits::to_char_type(m_buffer->sbumpc());
                got = 1;
            }
        }
        if (avail > 0) {
            got = m_buffer->sgetn(into, std::min<std::streamsize>(avail, BlockSize));
        }
        return got;
    }

    static constexpr std::streamsize BlockSize = 4096;

    WideIStream& m_stream;
    WideStreamBuf* m_buffer;
    wmembuf* m_memory = nullptr;
    TextBlockBuffer* m_drained = nullptr;
    PulledTextBuffer* m_pulled = nullptr;
    std::vector<TextBlockBuffer::Block> m_blocks;
    std::size_t m_nextBlock = 0;
    std::size_t m_remainingAfter = 0;
    // Read ahead of the current block; m_streamEnded once the stream has none left.
    WideString m_ahead;
    std::size_t m_aheadAt = 0;
    bool m_streamEnded = false;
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
    // A copied block is overwritten when left, so the unit before the
    // current block is kept apart.
    WideChar m_lastOfBlockLeft = 0;
};

// Sinks for CharSource::SkipPast.

// Keeps up to `limit` units of what is skipped.
class KeepUpTo {
public:
    KeepUpTo(WideString& text, std::size_t limit) : m_text(text), m_limit(limit) { m_text.clear(); }

    void operator()(const WideChar* first, const WideChar* last)
    {
        if (m_text.size() < m_limit) {
            m_text.append(first, std::min(static_cast<std::size_t>(last - first), m_limit - m_text.size()));
        }
    }

private:
    WideString& m_text;
    std::size_t m_limit;
};

// Notes the first unit other than whitespace that is skipped: its line, and
// the units from it up to a line feed (at most `limit`).
class NoteFirstText {
public:
    NoteFirstText(CharSource& source, WideString& text, std::size_t limit)
        : m_source(source), m_text(text), m_limit(limit)
    {
        m_text.clear();
    }

    void operator()(const WideChar* first, const WideChar* hit)
    {
        if (!m_noted) {
            while (first != hit && Text::IsSpace(*first)) {
                ++first;
            }
            if (first != hit) {
                m_noted = m_keeping = true;
                m_line = m_source.LineAt(first);
            }
        }
        if (m_keeping) {
            // The noted text runs on to its line's end, across blocks.
            const WideChar* last = UnitScan::Find(first, hit, LineFeed);
            m_text.append(first, std::min(static_cast<std::size_t>(last - first), m_limit - m_text.size()));
            m_keeping = last == hit && m_text.size() < m_limit;
        }
    }

    bool Noted() const noexcept { return m_noted; }
    std::size_t Line() const noexcept { return m_line; }

private:
    CharSource& m_source;
    WideString& m_text;
    std::size_t m_limit;
    bool m_noted = false;
    bool m_keeping = false;
    std::size_t m_line = 0;
};

} // namespace Tessaly::CorvaneUtils::Detail
