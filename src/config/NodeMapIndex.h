#pragma once

// How the averaging step picks the boundary conditions that a node map
// couples, for that step and for the check that says what it will do.

#include "platform/Prefetch.h"
#include "settings/DocumentNames.h"
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// The node map as a flat table of its keys' hashes: matching a boundary
// condition costs one probe, and a look at the key only when the hashes
// agree, where the map itself would chase a bucket, a node and the key's
// heap block; marking an entry as taken allocates nothing.
class NodeMapIndex {
public:
    // A key as the index holds it: its text and node id beside the entry, so
    // that a lookup reads neither the map's node nor, unless the hashes
    // agree, the key's text.
    struct Key {
        const WideChar* Text;
        const NativeNodeMap::value_type* Entry;
        std::uint32_t Length;
        unsigned short NodeId;

        WideStringView View() const noexcept { return WideStringView(Text, Length); }
    };

    explicit NodeMapIndex(const NativeNodeMap& nodeMap)
    {
        std::size_t size = 16;
        while (size < nodeMap.size() * 2) {
            size *= 2;
        }
        // Small slots, so that the table of a large map stays in the cache.
        m_slots.assign(size, Slot{});
        m_keys.reserve(nodeMap.size());
        for (auto it = nodeMap.begin(); it != nodeMap.end(); ++it) {
            const NativeNodeMap::value_type& entry = *it;
            // The map's nodes lie wherever they were made: the next key's
            // text is asked for while this one is hashed.
            if (const auto next = std::next(it); next != nodeMap.end()) {
                MemoryHint::Prefetch(next->first.data());
            }
            if (entry.first.size() > std::numeric_limits<std::uint32_t>::max()) {
                // No GUID text is that long, so no boundary condition takes it.
                continue;
            }
            const std::uint64_t hash = Hash(entry.first);
            std::size_t slot = SlotOf(hash);
            while (m_slots[slot].entry != Empty) {
                slot = Next(slot);
            }
            m_slots[slot] = Slot{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(m_keys.size())};
            m_keys.push_back(
                Key{entry.first.data(), &entry, static_cast<std::uint32_t>(entry.first.size()), entry.second});
        }
    }

    // The hash that Take looks a GUID text up by (std::hash, so that one
    // hash of a text serves a caller's own table too).
    static std::uint64_t Hash(WideStringView text) noexcept { return std::hash<WideStringView>()(text); }

    // Brings the slot where a lookup of `hash` starts toward the cache, for
    // a caller that knows the hash a few boundary conditions ahead.
    void PrefetchSlot(std::uint64_t hash) const noexcept { MemoryHint::Prefetch(&m_slots[SlotOf(hash)]); }
    // Then, once that slot is near, the text of the key that it holds when
    // the hashes agree.
    void PrefetchKey(std::uint64_t hash) const noexcept
    {
        const Slot& slot = m_slots[SlotOf(hash)];
        if (slot.entry != Empty && slot.hash == static_cast<std::uint32_t>(hash)) {
            MemoryHint::Prefetch(m_keys[slot.entry & ~Taken].Text);
        }
    }

    // The entry whose key is `guid`, if no boundary condition took it yet;
    // it is taken from now on.
    const NativeNodeMap::value_type* Take(WideStringView guid)
    {
        return Take(Hash(guid), [guid] { return guid; });
    }
    // The same with the text's Hash known: `guidOf()` gives the text, asked
    // only when a key's hash agrees.
    template <class GuidOf> const NativeNodeMap::value_type* Take(std::uint64_t hash, const GuidOf& guidOf)
    {
        const Key* key = TakeKey(hash, guidOf);
        return key == nullptr ? nullptr : key->Entry;
    }
    template <class GuidOf> const Key* TakeKey(std::uint64_t hash, const GuidOf& guidOf)
    {
        for (std::size_t slot = SlotOf(hash); m_slots[slot].entry != Empty; slot = Next(slot)) {
            Slot& candidate = m_slots[slot];
            if (candidate.hash != static_cast<std::uint32_t>(hash)) {
                continue;
            }
            const Key& key = m_keys[candidate.entry & ~Taken];
            if (key.View() != guidOf()) {
                continue;
            }
            if ((candidate.entry & Taken) != 0) {
                return nullptr;
            }
            candidate.entry |= Taken;
            return &key;
        }
        return nullptr;
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    static constexpr std::uint32_t Taken = 0x80000000u;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = Empty; // index into m_keys, | Taken once used
    };

    std::size_t SlotOf(std::uint64_t hash) const noexcept
    {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    std::size_t Next(std::size_t slot) const noexcept { return (slot + 1) & (m_slots.size() - 1); }

    std::vector<Slot> m_slots;
    std::vector<Key> m_keys;
};

// A "GUID" value up to its first NUL, as a CKivoString holds it.
inline WideStringView GuidText(WideStringView value) noexcept
{
    return value.substr(0, std::min(value.find(WideChar(0)), value.size()));
}

// The node's "GUID" value entry, or null. A boundary condition has a handful
// of values: a look at their lengths finds it with the text of no other
// name read, where a binary search would read a name at each step.
inline const CKivoProjectSettings::ValuesMap::Entry* GuidEntry(const CKivoProjectSettings& node)
{
    const CKivoProjectSettings::ValuesMap& values = node.Values();
    constexpr std::size_t ScannedUpTo = 16;
    if (values.size() > ScannedUpTo) {
        const auto* found = values.find(DocumentNames::Guid);
        return found == values.end() ? nullptr : found;
    }
    const WideStringView guid(DocumentNames::Guid);
    for (const auto& entry : values) {
        if (entry.first.GetLength() == guid.size() && entry.first.View() == guid) {
            return &entry;
        }
    }
    return nullptr;
}

// The node's "GUID" text up to its first NUL, or the empty text, as a view
// into the tree.
inline WideStringView GuidView(const CKivoProjectSettings& node)
{
    const auto* value = GuidEntry(node);
    return value == nullptr ? WideStringView() : GuidText(value->second.View());
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
