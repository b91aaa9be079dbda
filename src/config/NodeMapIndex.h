#pragma once

// How the averaging step picks the boundary conditions that a node map
// couples, for that step and for the check that says what it will do.

#include "settings/DocumentNames.h"
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// The node map as a flat table of its keys' hashes: matching a boundary
// condition costs one probe, and a look at the key only when the hashes
// agree, where the map itself would chase a bucket, a node and the key's
// heap block; marking an entry as taken allocates nothing.
class NodeMapIndex {
public:
    explicit NodeMapIndex(const NativeNodeMap& nodeMap)
    {
        std::size_t size = 16;
        while (size < nodeMap.size() * 2) {
            size *= 2;
        }
        // Small slots, so that the table of a large map stays in the cache.
        m_slots.assign(size, Slot{});
        m_entries.reserve(nodeMap.size());
        for (const NativeNodeMap::value_type& entry : nodeMap) {
            const std::uint64_t hash = Hash(entry.first);
            std::size_t slot = SlotOf(hash);
            while (m_slots[slot].entry != Empty) {
                slot = Next(slot);
            }
            m_slots[slot] = Slot{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(m_entries.size())};
            m_entries.push_back(&entry);
        }
    }

    // The hash that Take looks a GUID text up by (std::hash, so that one
    // hash of a text serves a caller's own table too).
    static std::uint64_t Hash(WideStringView text) noexcept { return std::hash<WideStringView>()(text); }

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
        for (std::size_t slot = SlotOf(hash); m_slots[slot].entry != Empty; slot = Next(slot)) {
            Slot& candidate = m_slots[slot];
            if (candidate.hash != static_cast<std::uint32_t>(hash)) {
                continue;
            }
            const NativeNodeMap::value_type* entry = m_entries[candidate.entry & ~Taken];
            if (WideStringView(entry->first) != guidOf()) {
                continue;
            }
            if ((candidate.entry & Taken) != 0) {
                return nullptr;
            }
            candidate.entry |= Taken;
            return entry;
        }
        return nullptr;
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    static constexpr std::uint32_t Taken = 0x80000000u;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = Empty; // index into m_entries, | Taken once used
    };

    std::size_t SlotOf(std::uint64_t hash) const noexcept
    {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    std::size_t Next(std::size_t slot) const noexcept { return (slot + 1) & (m_slots.size() - 1); }

    std::vector<Slot> m_slots;
    std::vector<const NativeNodeMap::value_type*> m_entries;
};

// A "GUID" value up to its first NUL, as a CKivoString holds it.
inline WideStringView GuidText(WideStringView value) noexcept
{
    return value.substr(0, std::min(value.find(WideChar(0)), value.size()));
}

// The node's "GUID" text up to its first NUL, or the empty text, as a view
// into the tree.
inline WideStringView GuidView(const CKivoProjectSettings& node)
{
    const auto value = node.Values().find(DocumentNames::Guid);
    if (value == node.Values().end()) {
        return WideStringView();
    }
    return GuidText(value->second.View());
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
