#include "settings/SettingsReadObserver.h"
#include "settings/detail/CharSource.h"
#include "settings/detail/SettingsArena.h"
#include "settings/detail/SettingsStorage.h"
#include "settings/detail/TagText.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Tessaly::CorvaneUtils::Detail::SettingsArena;
using Tessaly::CorvaneUtils::Detail::SettingsStorage;
using namespace Tessaly::CorvaneUtils::Detail;

// Each child node that a Read creates is charged sixteen code units, or its
// name's length if that is more, against the document's length plus a fixed
// allowance (4096 children of short names) for short or sparse documents. A
// real child costs more than that in text (its name twice and its tags), and
// an empty child written out takes a few times its charge, so what Write
// makes of a tree stays linear in the document it was read from.
constexpr std::size_t UnitsPerNode = 16;
constexpr std::size_t UnitAllowance = 4096 * UnitsPerNode;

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
    ~FinishOnExit()
    {
        if (!m_finished) {
            SettingsStorage::Finish(m_node);
        }
    }

    // The node is sorted by its end tag's step, so its maps are not looked
    // over a second time.
    void FinishedElsewhere() noexcept { m_finished = true; }

private:
    CKivoProjectSettings& m_node;
    bool m_finished = false;
};

// The reader's growing maps and lists use again the room they outgrow, for
// the read only.
class RecyclingOutgrown {
public:
    explicit RecyclingOutgrown(SettingsArena& arena) noexcept : m_arena(arena) { m_arena.RecycleOutgrown(true); }
    RecyclingOutgrown(const RecyclingOutgrown&) = delete;
    RecyclingOutgrown& operator=(const RecyclingOutgrown&) = delete;
    ~RecyclingOutgrown() { m_arena.RecycleOutgrown(false); }

private:
    SettingsArena& m_arena;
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
        const RecyclingOutgrown recycling(arena);
        m_rootArena = &arena;
        m_source.TakeBlocksInto(arena);
        // The two header lines are skipped whatever they hold.
        if (m_observer == nullptr) {
            m_source.SkipPast(LineFeed);
            m_source.SkipPast(LineFeed);
        } else {
            using Observer = Tessaly::CorvaneUtils::ISettingsReadObserver;
            for (std::size_t line = 1; line <= 2; ++line) {
                if (m_source.SkipPast(LineFeed, KeepUpTo(m_spill, Observer::HeaderTextLimit))) {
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
        const WideStringView last = entries[size - 1].first.View();
        if (SameText(last, name)) {
            return entries + size - 1;
        }
        const int order = last.compare(name);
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

    // Keeps an entry's name: in place when the tag is stable, else one copy
    // per distinct name in the root's arena (a document repeats a few
    // hundred names across all its nodes), else a copy of its own.
    void KeepName(Node::Name& kept, WideStringView name, bool stable, SettingsArena& arena)
    {
        if (stable) {
            SettingsStorage::ViewName(kept, name.data(), name.size());
            return;
        }
        if (&arena != m_rootArena) {
            SettingsStorage::CopyName(kept, name.data(), name.size(), arena);
            return;
        }
        // Most names are the one last kept in their slot; the set is the
        // record of all of them.
        WideStringView& recent = m_recentNames[RecentSlot(name)];
        if (SameText(recent, name)) {
            SettingsStorage::ViewName(kept, recent.data(), recent.size());
            return;
        }
        const auto found = m_names.find(name);
        if (found != m_names.end()) {
            SettingsStorage::ViewName(kept, found->data(), found->size());
        } else {
            SettingsStorage::CopyName(kept, name.data(), name.size(), arena);
            m_names.insert(kept.View());
        }
        recent = kept.View();
    }

    // A few units and the length, mixed: cheap, and apart for the names of
    // one document.
    static std::size_t RecentSlot(WideStringView name) noexcept
    {
        const std::size_t size = name.size();
        if (size == 0) {
            return 0;
        }
        const std::uint32_t key = static_cast<std::uint32_t>(size) ^ (std::uint32_t{name[0]} << 8) ^
                                  (std::uint32_t{name[size / 2]} << 16) ^ (std::uint32_t{name[size - 1]} << 22) ^
                                  (std::uint32_t{name[(size - 1) / 4]} << 3);
        return (key * 2654435761u) >> (32 - RecentNameBits);
    }

    // A new entry of `name`.
    template <class V>
    Entry<V>& AppendNamed(Node::SortedMap<V>& map, WideStringView name, bool stable, bool inOrder,
                          std::unordered_map<WideStringView, std::size_t>& index, SettingsArena& arena)
    {
        const std::size_t position = SettingsStorage::Size(map);
        Entry<V>& entry = SettingsStorage::Append(map, arena);
        KeepName(entry.first, name, stable, arena);
        if (!inOrder) {
            index.emplace(entry.first.View(), position);
        }
        return entry;
    }

    // Returns the entry as the tree keeps it.
    const Entry<Node::Text>& StoreValue(Node& node, WideStringView name, bool stable, WideStringView value,
                                        SettingsArena& arena, const CKivoProjectSettings::CallbackPtr& callback)
    {
        auto& values = SettingsStorage::Values(node);
        const std::size_t size = SettingsStorage::Size(values);
        Entry<Node::Text>* entry = nullptr;
        // A repeat of the last name overwrites it; any other repeat is
        // settled when the node is sorted (the last one wins).
        if (size > 0 && SameText(SettingsStorage::Data(values)[size - 1].first.View(), name)) {
            entry = SettingsStorage::Data(values) + size - 1;
        } else {
            entry = &SettingsStorage::Append(values, arena);
            KeepName(entry->first, name, stable, arena);
        }
        CharSource::Store(entry->second, value.data(), value.size(), stable, arena);
        if (callback) {
            m_name.assign(name.data(), name.size());
            m_value.assign(value.data(), value.size());
            callback->Find(m_name, m_value);
        }
        return *entry;
    }

    void ReadSettings(Node& node, const WideString& endTag, CKivoProjectSettings::CallbackPtr callback, int depth,
                      SettingsArena& arena)
    {
        node.EmptyMaps();
        // A deque's elements stay where they are as it grows, so the state
        // is looked up once per node.
        OpenNode& state = StateAt(depth);
        state.Reset();
        FinishOnExit finish(node);
        if (callback) {
            callback->Reset();
        }
        while (!m_source.Failed()) {
            const std::size_t line = SkipToNextTag();
            WideStringView tag;
            bool stable = false;
            TagQuotes quotes;
            if (!m_source.ReadTagBody(m_spill, tag, stable, quotes)) {
                return;
            }
            if (SameText(tag, endTag)) {
                finish.FinishedElsewhere();
                EndNode(node, callback, depth, line);
                return;
            }
            const WideStringView name = TagName(tag);
            const bool justTwo = quotes.JustTwo();
            const TagMarkers markers = justTwo ? MarkersAtQuotes(tag, quotes.first, quotes.last) : FindMarkers(tag);
            if (markers.index != WideString::npos) {
                ReadChild(node, state, name, stable, ReadNumberAt(tag, markers.index), callback, depth, arena, line,
                          tag);
                continue;
            }
            const int size = markers.size == WideString::npos ? -1 : ReadNumberAt(tag, markers.size);
            if (size >= 0) {
                ReadArrayElement(node, state, name, stable, size, arena, line);
                continue;
            }
            const WideStringView value = markers.value == WideString::npos ? WideStringView()
                                         : justTwo ? ValueTextBeforeQuote(tag, markers.value, quotes.last)
                                                   : ValueTextAt(tag, markers.value);
            ReadValueElement(node, name, stable, tag, value, markers.value != WideString::npos, arena, callback, line);
        }
    }

    // Skips to the next tag's "<", telling the observer of any text on the
    // way; the line of that tag (0 without an observer).
    std::size_t SkipToNextTag()
    {
        if (m_observer == nullptr) {
            if (!m_source.SkipLineFeedAndOpen()) {
                m_source.SkipPast(u'<');
            }
            return 0;
        }
        if (m_source.SkipLineFeedAndOpen()) {
            return m_source.LineHere();
        }
        NoteFirstText between(m_source, m_between, Tessaly::CorvaneUtils::ISettingsReadObserver::BetweenTextLimit);
        m_source.SkipPast(u'<', between);
        if (between.Noted()) {
            m_observer->TextBetweenElements(between.Line(), m_between);
        }
        return m_source.LineHere();
    }

    void EndNode(Node& node, const CKivoProjectSettings::CallbackPtr& callback, int depth, std::size_t line)
    {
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
    }

    void ReadArrayElement(Node& node, OpenNode& state, WideStringView name, bool stable, int size, SettingsArena& arena,
                          std::size_t line)
    {
        auto& arrays = SettingsStorage::Arrays(node);
        auto* entry = FindOpen(arrays, name, state.ArraysInOrder, state.ArrayIndex);
        if (entry == nullptr) {
            entry = &AppendNamed(arrays, name, stable, state.ArraysInOrder, state.ArrayIndex, arena);
        }
        ReadArray(entry->second, size, arena, line, entry->first.View());
    }

    void ReadValueElement(Node& node, WideStringView name, bool stable, WideStringView tag, WideStringView value,
                          bool marked, SettingsArena& arena, const CKivoProjectSettings::CallbackPtr& callback,
                          std::size_t line)
    {
        const Entry<Node::Text>& stored = StoreValue(node, name, stable, value, arena, callback);
        if (m_observer != nullptr) {
            m_observer->ValueRead(line, stored.first.View(), stored.second.View(), tag, marked);
        }
    }

    void ReadChild(Node& node, OpenNode& state, WideStringView name, bool stable, int index,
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
        auto* entry = FindOpen(children, nameInEndTag, state.ChildrenInOrder, state.ChildIndex);
        const std::size_t present = entry == nullptr ? 0 : entry->second.size();
        const auto wanted = static_cast<std::size_t>(index) + 1;
        if (present < wanted) {
            // Checked before the list is made, so a refused index leaves no
            // empty entry behind.
            const std::size_t growth = wanted - present;
            const std::size_t cost = std::max(UnitsPerNode, name.size());
            // The whole document's length pays, however its text is buffered.
            const bool overflows = growth > (std::numeric_limits<std::size_t>::max() - m_unitsCharged) / cost;
            const std::size_t charge = overflows ? 0 : m_unitsCharged + growth * cost;
            if (overflows || (charge > UnitAllowance && !m_source.HoldsAtLeast(charge - UnitAllowance))) {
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

    // Words of room that the text shown so far could hold beyond the room
    // lists were given. A source that holds little of the text at a time (a
    // stream) knows little of what is left, but what it has shown pays for
    // lists as long as they declare, rather than growing them by doubling,
    // which leaves each smaller copy in the arena.
    std::size_t WordBudget() const
    {
        const std::size_t shown = (m_source.Consumed() + m_source.KnownRemaining()) / 2 + 1;
        return shown > m_wordsGrown ? shown - m_wordsGrown : 0;
    }

    // Room for more of a list's declared words once it is full: from the
    // budget, else doubling (the words read pay for it).
    void GrowForWords(Node::WordList& list, std::size_t left, SettingsArena& arena)
    {
        const std::size_t growth = std::min(left, std::max(WordBudget(), std::max<std::size_t>(list.size(), 4)));
        SettingsStorage::Reserve(list, list.size() + growth, arena);
        m_wordsGrown += growth;
    }

    // Words taken in one run of a block, copied in one piece: few enough
    // that a piece too large for the rest of the arena's chunk wastes
    // little of it.
    static constexpr std::size_t WordsPerRun = 64;

    // `name` is the tree's, which the words read cannot move.
    void ReadArray(Node::WordList& list, int size, SettingsArena& arena, std::size_t line, WideStringView name)
    {
        const std::size_t before = list.size();
        // Reserve no more than the rest of the input can hold: each word
        // needs a unit and a separator. A repeated array at least doubles its
        // room, so that many repeats cost memory linear in their words, not
        // a new copy of the whole list each.
        const auto declared = static_cast<std::size_t>(size);
        const std::size_t room = std::min(declared, std::max(m_source.KnownRemaining() / 2 + 1, WordBudget()));
        m_wordsGrown += room;
        std::size_t wanted = before + room;
        if (before != 0 && wanted > list.capacity()) {
            wanted = std::max(wanted, 2 * list.capacity());
        }
        SettingsStorage::Reserve(list, wanted, arena);
        const std::size_t stamp = m_source.BlockStamp();
        const WideChar* start = m_source.Here();
        bool complete = true;
        for (std::size_t i = 0; i < declared;) {
            if (list.size() == list.capacity()) {
                GrowForWords(list, declared - i, arena);
            }
            // The words within the block in one run; the one at its edge,
            // and the end of the input, the one-word way.
            const std::size_t space = std::min({declared - i, list.capacity() - list.size(), WordsPerRun});
            const std::size_t inBlock = m_source.AppendWordsInBlock(list, space, arena);
            i += inBlock;
            if (inBlock == space) {
                continue;
            }
            if (!m_source.AppendWord(list, arena)) {
                complete = false;
                break;
            }
            ++i;
        }
        // The word after the array's words, normally its end tag.
        if (m_observer == nullptr) {
            if (complete) {
                m_source.SkipWord();
            }
            return;
        }
        // Words of a block left on the way are looked at one by one; those
        // of the last block lie in its run (unless they were copied).
        const WideChar* const here = m_source.Here();
        const bool oneRun = m_source.BlockStamp() == stamp;
        const WideChar* const from = oneRun ? start : m_source.BlockStart();
        std::size_t firstInText = before;
        if (!oneRun) {
            const std::less<const WideChar*> less;
            firstInText = list.size();
            while (firstInText > before && !less(list[firstInText - 1].data(), from) &&
                   less(list[firstInText - 1].data(), here)) {
                --firstInText;
            }
        }
        const WideStringView text(from, static_cast<std::size_t>(here - from));
        const bool afterRead = complete && m_source.ReadWord(m_word);
        if (!afterRead) {
            m_word.clear();
        }
        m_observer->ArrayRead(line, name, size, list, before, text, firstInText, m_word, afterRead);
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
    // Words of room that lists were given (WordBudget).
    std::size_t m_wordsGrown = 0;
    // The names copied into the root's arena so far, by their text.
    SettingsArena* m_rootArena = nullptr;
    std::unordered_set<WideStringView> m_names;
    static constexpr unsigned RecentNameBits = 10;
    static constexpr std::size_t RecentNames = std::size_t(1) << RecentNameBits;
    WideStringView m_recentNames[RecentNames] = {};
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
