// The arena's algorithms that are not templates: deep copies, the sort a
// reader's node gets when it is complete, and the repointing of nodes that
// joined another arena.

#include "settings/detail/SettingsStorage.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Tessaly::CorvaneUtils::Detail {
namespace {

using Node = CKivoProjectSettings;

// V sits in a nested type here and cannot be deduced from an Entry pointer, which is why callers
// spell it out, as in SortedAndUnique<Node::Text>.
template <class V> using Entry = typename Node::SortedMap<V>::Entry;

// Whether the entries are in strictly ascending name order.
template <class V> bool SortedAndUnique(const Entry<V>* entries, std::size_t size) noexcept
{
    // Starts at the second entry, so an empty or one-entry list counts as sorted.
    for (std::size_t i = 1; i < size; ++i) {
        // A repeated name fails this test as well as a misplaced one: for a, a the comparison a <
        // a is false.
        if (!(entries[i - 1].first < entries[i].first)) {
            return false;
        }
    }
    return true;
}

// Moves an entry by its bytes, running no constructor, assignment or destructor. This holds only
// while no entry keeps a pointer into itself, and of the two copies left behind just one may go on
// being used.
template <class E> void MoveEntry(E* to, const E* from) noexcept
{
    std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(E));
}

// A stable sort by name over entries that move as bytes: merge sort with a
// scratch buffer, or insertion sort when no buffer can be had.
template <class V> void StableSortByName(Entry<V>* entries, std::size_t size) noexcept
{
    if (size < 2) {
        return;
    }
    auto* scratch = static_cast<Entry<V>*>(std::malloc(sizeof(Entry<V>) * size));
    if (scratch == nullptr) {
        // Raw bytes rather than an Entry object, so that no destructor runs on the contents moved
        // through it.
        alignas(Entry<V>) unsigned char held[sizeof(Entry<V>)];
        auto* item = reinterpret_cast<Entry<V>*>(held);
        for (std::size_t i = 1; i < size; ++i) {
            MoveEntry(item, entries + i);
            std::size_t j = i;
            // The strict comparison stops at an equal name, so repeated names keep their order
            // here too.
            while (j > 0 && item->first < entries[j - 1].first) {
                MoveEntry(entries + j, entries + j - 1);
                --j;
            }
            MoveEntry(entries + j, item);
        }
        return;
    }
    Entry<V>* from = entries;
    Entry<V>* to = scratch;
    // Each pass merges neighbouring runs of `width` entries into runs twice as long. Five entries
    // take passes of width 1, 2 and 4.
    for (std::size_t width = 1; width < size; width *= 2) {
        for (std::size_t low = 0; low < size; low += 2 * width) {
            // Both bounds are cut to the size. With five entries and width 2, the run at low 4
            // gets middle 5 and high 5: its right half is empty and the entry is just carried
            // over.
            const std::size_t middle = low + width < size ? low + width : size;
            const std::size_t high = low + 2 * width < size ? low + 2 * width : size;
            std::size_t a = low;
            std::size_t b = middle;
            std::size_t out = low;
            while (a < middle && b < high) {
                // Equal names keep their order: the left run wins ties.
                if (from[b].first < from[a].first) {
                    MoveEntry(to + out++, from + b++);
                } else {
                    MoveEntry(to + out++, from + a++);
                }
            }
            while (a < middle) {
                MoveEntry(to + out++, from + a++);
            }
            while (b < high) {
                MoveEntry(to + out++, from + b++);
            }
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the scratch buffer: five entries take three
    // passes and must be copied back.
    if (from != entries) {
        std::memcpy(static_cast<void*>(entries), static_cast<const void*>(from), sizeof(Entry<V>) * size);
    }
    std::free(scratch);
}

template <class V>
void CopyMap(const Node::SortedMap<V>& from, Node::SortedMap<V>& to, SettingsArena& arena, bool sameArena);

void CopyValue(const Node::Text& from, Node::Text& to, SettingsArena& arena)
{
    SettingsStorage::AssignText(to, from.data(), from.size(), arena);
}

void CopyValue(const Node::WordList& from, Node::WordList& to, SettingsArena& arena)
{
    SettingsStorage::AssignWords(to, from.begin(), from.end(), from.size(), arena);
}

void CopyValue(const Node::NodeList& from, Node::NodeList& to, SettingsArena& arena)
{
    // Built aside and handed over at the end, so an allocation that throws midway leaves `to`
    // without a half-filled list.
    Node::NodeList fresh;
    SettingsStorage::Resize(fresh, from.size(), arena);
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Recursion runs from DeepCopy through CopyMap and back to here, one round for each level
        // of nesting.
        SettingsStorage::DeepCopy(from[i], SettingsStorage::Nodes(fresh)[i], arena);
    }
    SettingsStorage::Steal(to, fresh);
}

template <class V>
void CopyMap(const Node::SortedMap<V>& from, Node::SortedMap<V>& to, SettingsArena& arena, bool sameArena)
{
    Node::SortedMap<V> fresh;
    SettingsStorage::Reserve(fresh, from.size(), arena);
    for (const auto& entry : from) {
        // Entries are appended in the source's order, so the copy of a sorted map is sorted
        // without a call to Finish.
        auto& copy = SettingsStorage::Append(fresh, arena);
        // Names never change, so a copy in the same memory shares them.
        if (sameArena) {
            SettingsStorage::ViewName(copy.first, entry.first.data(), entry.first.GetLength());
        } else {
            SettingsStorage::CopyName(copy.first, entry.first.data(), entry.first.GetLength(), arena);
        }
        // Values are copied even within the same arena; only names are shared.
        CopyValue(entry.second, copy.second, arena);
    }
    SettingsStorage::Steal(to, fresh);
}

} // namespace

void SettingsStorage::DeepCopy(const Node& from, Node& to, SettingsArena& arena)
{
    // The copy replaces the maps without releasing them: `to` holds nothing.
    assert(to.m_values.empty() && to.m_arrays.empty() && to.m_children.empty());
    // Decided anew for each node, since child nodes come through here as well.
    const bool sameArena = from.m_arena == &arena;
    CopyMap(from.m_values, to.m_values, arena, sameArena);
    CopyMap(from.m_arrays, to.m_arrays, arena, sameArena);
    CopyMap(from.m_children, to.m_children, arena, sameArena);
}

// Sets the arena of all nodes below `node`, at every depth, but not that of `node` itself.
// DeepCopy compares this pointer to decide whether names may be shared, so it must match the arena
// that holds the memory.
void SettingsStorage::Repoint(Node& node, SettingsArena* arena) noexcept
{
    for (std::uint32_t i = 0; i < node.m_children.m_size; ++i) {
        NodeList& list = node.m_children.m_data[i].second;
        for (std::uint32_t j = 0; j < list.m_size; ++j) {
            list.m_data[j].m_arena = arena;
            Repoint(list.m_data[j], arena);
        }
    }
}

// Sorts the maps of this one node in place and does not descend into its children.
void SettingsStorage::Finish(Node& node) noexcept
{
    {
        auto& values = node.m_values;
        if (!SortedAndUnique<Node::Text>(values.m_data, values.m_size)) {
            StableSortByName<Node::Text>(values.m_data, values.m_size);
            // The last of a repeated name wins.
            std::uint32_t kept = 0;
            // Equal names are now adjacent, in the order they were read. For a=1, a=2, b=3 the
            // second a overwrites slot 0, b goes to slot 1 and `kept` ends at 2.
            for (std::uint32_t i = 0; i < values.m_size; ++i) {
                if (kept > 0 && values.m_data[kept - 1].first == values.m_data[i].first) {
                    MoveEntry(values.m_data + kept - 1, values.m_data + i);
                } else {
                    MoveEntry(values.m_data + kept++, values.m_data + i);
                }
            }
            // Only the count shrinks; the room of dropped entries stays with the arena until it is
            // released.
            values.m_size = kept;
        }
    }
    // Unlike values, repeated names are not merged here or among the children: both maps must
    // arrive with one entry per name, as the asserts below demand.
    if (!SortedAndUnique<Node::WordList>(node.m_arrays.m_data, node.m_arrays.m_size)) {
        StableSortByName<Node::WordList>(node.m_arrays.m_data, node.m_arrays.m_size);
    }
    if (!SortedAndUnique<Node::NodeList>(node.m_children.m_data, node.m_children.m_size)) {
        StableSortByName<Node::NodeList>(node.m_children.m_data, node.m_children.m_size);
    }
    // Every lookup is a binary search: one entry per name, in order.
    assert(SortedAndUnique<Node::Text>(node.m_values.m_data, node.m_values.m_size));
    assert(SortedAndUnique<Node::WordList>(node.m_arrays.m_data, node.m_arrays.m_size));
    assert(SortedAndUnique<Node::NodeList>(node.m_children.m_data, node.m_children.m_size));
}

} // namespace Tessaly::CorvaneUtils::Detail
