#pragma once

// How a tree's maps, lists and texts are laid out in its arena: the one
// place that builds and changes them, for the tree's own members, its reader
// and its writer. Not part of any installed interface.

#include "settings/detail/SettingsArena.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace Tessaly::CorvaneUtils::Detail {

class SettingsStorage {
public:
    using Node = CKivoProjectSettings;
    using Name = Node::Name;
    using Text = Node::Text;
    using WordList = Node::WordList;
    using NodeList = Node::NodeList;
    template <class V> using Map = Node::SortedMap<V>;
    template <class V> using Entry = typename Node::SortedMap<V>::Entry;

    static SettingsArena* ArenaOf(const Node& node) noexcept { return node.m_arena; }
    static SettingsArena& MemoryForWriting(Node& node) { return *node.MemoryForWriting(); }

    static Node::ValuesMap& Values(Node& node) noexcept { return node.m_values; }
    static Node::ArraysMap& Arrays(Node& node) noexcept { return node.m_arrays; }
    static Node::ChildrenMap& Children(Node& node) noexcept { return node.m_children; }

    // --- texts and names -----------------------------------------------------

    static std::uint32_t CheckedLength(std::size_t length)
    {
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("CKivoProjectSettings: text too long");
        }
        return static_cast<std::uint32_t>(length);
    }

    // The text refers to units that the tree already owns (read in place).
    static void ViewText(Text& text, const WideChar* units, std::size_t length)
    {
        text.m_data = const_cast<WideChar*>(units);
        text.m_length = CheckedLength(length);
        text.m_capacity = text.m_length;
    }

    // Copies a short run without a call: two overlapping moves that stay
    // within the run (most words and values are a few to 32 units).
    static void CopyUnits(WideChar* to, const WideChar* from, std::size_t size) noexcept
    {
        if (size >= 8 && size <= 16) {
            CopyHeadAndTail<8>(to, from, size);
        } else if (size >= 4 && size < 8) {
            CopyHeadAndTail<4>(to, from, size);
        } else if (size > 16 && size <= 32) {
            // Numbers written in full and GUIDs.
            CopyHeadAndTail<16>(to, from, size);
        } else if (size < 4) {
            for (std::size_t i = 0; i < size; ++i) {
                to[i] = from[i];
            }
        } else {
            std::memcpy(to, from, size * sizeof(WideChar));
        }
    }

    // The first and the last `Units` units of a run of `Units` to
    // 2 * `Units`, each moved whole; both are loaded before either is stored.
    template <std::size_t Units>
    static void CopyHeadAndTail(WideChar* to, const WideChar* from, std::size_t size) noexcept
    {
        unsigned char head[Units * sizeof(WideChar)];
        unsigned char tail[Units * sizeof(WideChar)];
        std::memcpy(head, from, sizeof head);
        std::memcpy(tail, from + size - Units, sizeof tail);
        std::memcpy(to, head, sizeof head);
        std::memcpy(to + size - Units, tail, sizeof tail);
    }

    // A text that holds nothing yet becomes a copy of `units`.
    static void CopyIntoEmptyText(Text& text, const WideChar* units, std::size_t length, SettingsArena& arena)
    {
        const std::uint32_t size = CheckedLength(length);
        auto* copy = static_cast<WideChar*>(arena.AllocateUnits(size));
        CopyUnits(copy, units, size);
        text.m_data = copy;
        text.m_length = size;
        text.m_capacity = size;
    }

    // The text becomes a copy of `units`, in place when it fits.
    static void AssignText(Text& text, const WideChar* units, std::size_t length, SettingsArena& arena)
    {
        const std::uint32_t size = CheckedLength(length);
        if (size <= text.m_capacity && text.m_data != nullptr) {
            if (size != 0) {
                std::memmove(text.m_data, units, size * sizeof(WideChar));
            }
            text.m_length = size;
            return;
        }
        CopyIntoEmptyText(text, units, size, arena);
    }

    static void ViewName(Name& name, const WideChar* units, std::size_t length)
    {
        name.m_data = units;
        name.m_length = CheckedLength(length);
    }

    static void CopyName(Name& name, const WideChar* units, std::size_t length, SettingsArena& arena)
    {
        const std::uint32_t size = CheckedLength(length);
        auto* copy = static_cast<WideChar*>(arena.AllocateUnits(size));
        if (size != 0) {
            std::memcpy(copy, units, size * sizeof(WideChar));
        }
        name.m_data = copy;
        name.m_length = size;
    }

    // --- sorted maps ----------------------------------------------------------

    template <class V> static Entry<V>* Data(Map<V>& map) noexcept { return map.m_data; }
    template <class V> static std::size_t Size(const Map<V>& map) noexcept { return map.m_size; }

    // Room for at least `wanted` entries; entries move as bytes (they hold
    // only pointers and counts).
    template <class V> static void Reserve(Map<V>& map, std::size_t wanted, SettingsArena& arena)
    {
        if (wanted <= map.m_capacity) {
            return;
        }
        // A map's first entry gets room for itself alone: many nodes made by
        // hand hold one value.
        const std::size_t grown = map.m_capacity == 0  ? 1
                                  : map.m_capacity < 4 ? 4
                                                       : static_cast<std::size_t>(map.m_capacity) * 2;
        const std::uint32_t capacity = CheckedLength(wanted > grown ? wanted : grown);
        auto* data = static_cast<Entry<V>*>(arena.AllocateForGrowth(sizeof(Entry<V>) * capacity));
        if (map.m_size != 0) {
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(map.m_data), sizeof(Entry<V>) * map.m_size);
        }
        arena.Outgrown(map.m_data, sizeof(Entry<V>) * map.m_capacity);
        map.m_data = data;
        map.m_capacity = capacity;
    }

    // A new, empty entry at `position`; the entries behind it move up.
    template <class V> static Entry<V>& InsertAt(Map<V>& map, std::size_t position, SettingsArena& arena)
    {
        Reserve(map, static_cast<std::size_t>(map.m_size) + 1, arena);
        Entry<V>* at = map.m_data + position;
        if (position < map.m_size) {
            std::memmove(static_cast<void*>(at + 1), static_cast<const void*>(at),
                         sizeof(Entry<V>) * (map.m_size - position));
        }
        ::new (static_cast<void*>(at)) Entry<V>();
        ++map.m_size;
        return *at;
    }

    // Where `name` is or would go.
    template <class V> static std::size_t LowerBound(const Map<V>& map, WideStringView name) noexcept
    {
        std::size_t low = 0;
        std::size_t high = map.m_size;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (map.m_data[middle].first.View().compare(name) < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }

    template <class V> static Entry<V>* Find(Map<V>& map, WideStringView name) noexcept
    {
        return const_cast<Entry<V>*>(static_cast<const Map<V>&>(map).find(name));
    }

    // The entry of `name`, made when absent: with a copy of the name, or with
    // `shared`, a name of the same text already in this arena (names never
    // change, so one can serve two entries).
    template <class V>
    static Entry<V>& FindOrInsert(Map<V>& map, WideStringView name, SettingsArena& arena, const Name* shared = nullptr)
    {
        const std::size_t at = LowerBound(map, name);
        if (at < map.m_size && map.m_data[at].first.View() == name) {
            return map.m_data[at];
        }
        Name kept;
        if (shared != nullptr) {
            ViewName(kept, shared->data(), shared->GetLength());
        } else {
            CopyName(kept, name.data(), name.size(), arena);
        }
        Entry<V>& entry = InsertAt(map, at, arena);
        entry.first.m_data = kept.m_data;
        entry.first.m_length = kept.m_length;
        // A lookup that missed in a sorted map put the name between its
        // neighbours.
        assert(at == 0 || map.m_data[at - 1].first.View().compare(name) < 0);
        assert(at + 1 == map.m_size || name.compare(map.m_data[at + 1].first.View()) < 0);
        return entry;
    }

    // A new entry at the end, for a reader that sorts the map when the
    // node is complete (Finish).
    template <class V> static Entry<V>& Append(Map<V>& map, SettingsArena& arena)
    {
        return InsertAt(map, map.m_size, arena);
    }

    // Maps, word lists and node lists alike: an array in the arena, its size
    // and its room.
    template <class List> static void Empty(List& list) noexcept
    {
        list.m_data = nullptr;
        list.m_size = 0;
        list.m_capacity = 0;
    }

    template <class List> static void Steal(List& to, List& from) noexcept
    {
        to.m_data = from.m_data;
        to.m_size = from.m_size;
        to.m_capacity = from.m_capacity;
        Empty(from);
    }

    template <class List> static void Truncate(List& list, std::size_t size) noexcept
    {
        if (size < list.m_size) {
            list.m_size = static_cast<std::uint32_t>(size);
        }
    }

    // --- word lists -------------------------------------------------------------

    static void Reserve(WordList& list, std::size_t wanted, SettingsArena& arena)
    {
        if (wanted <= list.m_capacity) {
            return;
        }
        const std::uint32_t capacity = CheckedLength(wanted);
        auto* data = static_cast<Text*>(arena.AllocateForGrowth(sizeof(Text) * capacity));
        if (list.m_size != 0) {
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(list.m_data), sizeof(Text) * list.m_size);
        }
        arena.Outgrown(list.m_data, sizeof(Text) * list.m_capacity);
        list.m_data = data;
        list.m_capacity = capacity;
    }

    // A word at the end that views `length` units where they lie; the list
    // has room for it.
    static void AppendViewedWord(WordList& list, const WideChar* units, std::uint32_t length) noexcept
    {
        assert(list.m_size < list.m_capacity);
        Text* word = ::new (static_cast<void*>(list.m_data + list.m_size)) Text();
        word->m_data = const_cast<WideChar*>(units);
        word->m_length = length;
        word->m_capacity = length;
        ++list.m_size;
    }

    // The words from `first` on, views of `units` units in all, become
    // copies side by side in one piece of the arena: one allocation for a
    // run of words. Should that fail, the list is cut back to `first`, so it
    // keeps no view of text that is going.
    static void CopyViewedWords(WordList& list, std::size_t first, std::size_t units, SettingsArena& arena)
    {
        WideChar* to = nullptr;
        try {
            to = static_cast<WideChar*>(arena.AllocateUnits(units));
        } catch (...) {
            list.m_size = CheckedLength(first);
            throw;
        }
        Text* const last = list.m_data + list.m_size;
        for (Text* word = list.m_data + first; word != last; ++word) {
            CopyUnits(to, word->m_data, word->m_length);
            word->m_data = to;
            to += word->m_length;
        }
    }

    // A new, empty word at the end.
    static Text& AppendWord(WordList& list, SettingsArena& arena)
    {
        if (list.m_size == list.m_capacity) {
            Reserve(list, list.m_capacity < 4 ? 4 : static_cast<std::size_t>(list.m_capacity) * 2, arena);
        }
        Text* word = ::new (static_cast<void*>(list.m_data + list.m_size)) Text();
        ++list.m_size;
        return *word;
    }

    static Text* Words(WordList& list) noexcept { return list.m_data; }

    // The list holds copies of the given texts.
    template <class Iterator>
    static void AssignWords(WordList& list, Iterator first, Iterator last, std::size_t count, SettingsArena& arena)
    {
        WordList fresh;
        Reserve(fresh, count, arena);
        for (; first != last; ++first) {
            const WideStringView word(*first);
            AssignText(AppendWord(fresh, arena), word.data(), word.size(), arena);
        }
        Steal(list, fresh);
    }

    // --- node lists -------------------------------------------------------------

    static Node* Nodes(NodeList& list) noexcept { return list.m_data; }

    // Grows the list to `size` nodes, the new ones empty and in the tree.
    static void Resize(NodeList& list, std::size_t size, SettingsArena& arena)
    {
        if (size <= list.m_size) {
            return;
        }
        if (size > list.m_capacity) {
            const std::size_t grown = list.m_capacity < 4 ? 4 : static_cast<std::size_t>(list.m_capacity) * 2;
            const std::uint32_t capacity = CheckedLength(size > grown ? size : grown);
            auto* data = static_cast<Node*>(arena.AllocateForGrowth(sizeof(Node) * capacity));
            for (std::uint32_t i = 0; i < list.m_size; ++i) {
                Node* moved = ::new (static_cast<void*>(data + i)) Node(Node::InTree{}, &arena);
                moved->TakeMapsFrom(list.m_data[i]);
            }
            arena.Outgrown(list.m_data, sizeof(Node) * list.m_capacity);
            list.m_data = data;
            list.m_capacity = capacity;
        }
        for (std::size_t i = list.m_size; i < size; ++i) {
            ::new (static_cast<void*>(list.m_data + i)) Node(Node::InTree{}, &arena);
        }
        list.m_size = static_cast<std::uint32_t>(size);
    }

    // A node in `arena` that holds nothing: a place to build content that is
    // then moved into the tree. Its destruction frees nothing.
    static Node Scratch(SettingsArena& arena) noexcept { return Node(Node::InTree{}, &arena); }
    static void TakeMaps(Node& to, Node& from) noexcept
    {
        to.EmptyMaps();
        to.TakeMapsFrom(from);
    }

    // Copies every entry of `from` into the empty node `to`, in `arena`.
    static void DeepCopy(const Node& from, Node& to, SettingsArena& arena);

    // Makes every node below `node` write into `arena` (after its memory
    // joined that arena).
    static void Repoint(Node& node, SettingsArena* arena) noexcept;

    // Sorts the maps of a node whose entries a reader appended in document
    // order: values keep the last of a repeated name. Allocates nothing
    // (may run while an exception passes).
    static void Finish(Node& node) noexcept;
};

} // namespace Tessaly::CorvaneUtils::Detail
