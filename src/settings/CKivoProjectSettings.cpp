#include <tandrelxml/settings/CKivoProjectSettings.h>

#include "settings/detail/SettingsArena.h"
#include "settings/detail/SettingsStorage.h"

#include <algorithm>
#include <cassert>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

using Tessaly::CorvaneUtils::SettingsDetail::SettingsArena;
using Tessaly::CorvaneUtils::SettingsDetail::SettingsStorage;

namespace {

using Node = CKivoProjectSettings;

template <class V> using Entry = typename Node::SortedMap<V>::Entry;

// Whether the entries are in strictly ascending name order.
template <class V> bool SortedAndUnique(const Entry<V>* entries, std::size_t size) noexcept
{
    for (std::size_t i = 1; i < size; ++i) {
        if (!(entries[i - 1].first < entries[i].first)) {
            return false;
        }
    }
    return true;
}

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
        alignas(Entry<V>) unsigned char held[sizeof(Entry<V>)];
        auto* item = reinterpret_cast<Entry<V>*>(held);
        for (std::size_t i = 1; i < size; ++i) {
            MoveEntry(item, entries + i);
            std::size_t j = i;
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
    for (std::size_t width = 1; width < size; width *= 2) {
        for (std::size_t low = 0; low < size; low += 2 * width) {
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
    Node::NodeList fresh;
    SettingsStorage::Resize(fresh, from.size(), arena);
    for (std::size_t i = 0; i < from.size(); ++i) {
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
        auto& copy = SettingsStorage::Append(fresh, arena);
        // Names never change, so a copy in the same memory shares them.
        if (sameArena) {
            SettingsStorage::ViewName(copy.first, entry.first.data(), entry.first.GetLength());
        } else {
            SettingsStorage::CopyName(copy.first, entry.first.data(), entry.first.GetLength(), arena);
        }
        CopyValue(entry.second, copy.second, arena);
    }
    SettingsStorage::Steal(to, fresh);
}

} // namespace

namespace Tessaly::CorvaneUtils::SettingsDetail {

void SettingsStorage::DeepCopy(const Node& from, Node& to, SettingsArena& arena)
{
    // The copy replaces the maps without releasing them: `to` holds nothing.
    assert(to.m_values.empty() && to.m_arrays.empty() && to.m_children.empty());
    const bool sameArena = from.m_arena == &arena;
    CopyMap(from.m_values, to.m_values, arena, sameArena);
    CopyMap(from.m_arrays, to.m_arrays, arena, sameArena);
    CopyMap(from.m_children, to.m_children, arena, sameArena);
}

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

void SettingsStorage::Finish(Node& node) noexcept
{
    {
        auto& values = node.m_values;
        if (!SortedAndUnique<Node::Text>(values.m_data, values.m_size)) {
            StableSortByName<Node::Text>(values.m_data, values.m_size);
            // The last of a repeated name wins.
            std::uint32_t kept = 0;
            for (std::uint32_t i = 0; i < values.m_size; ++i) {
                if (kept > 0 && values.m_data[kept - 1].first == values.m_data[i].first) {
                    MoveEntry(values.m_data + kept - 1, values.m_data + i);
                } else {
                    MoveEntry(values.m_data + kept++, values.m_data + i);
                }
            }
            values.m_size = kept;
        }
    }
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

} // namespace Tessaly::CorvaneUtils::SettingsDetail

// --- life cycle ------------------------------------------------------------------

CKivoProjectSettings::CKivoProjectSettings()
{
    // Only a node made while the locale is not "C" saves a name; in practice
    // that is a root, and it restores the name when it is destroyed.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current != nullptr && std::strcmp(current, "C") != 0) {
        m_savedNumericLocale = std::make_unique<std::string>(current);
        // "C" always exists: only memory can be missing, and a root that
        // cannot hold "C" while it exists is not made.
        if (std::setlocale(LC_NUMERIC, "C") == nullptr) {
            throw std::bad_alloc();
        }
    }
}

CKivoProjectSettings::CKivoProjectSettings(const CKivoProjectSettings& other)
{
    if (other.m_values.empty() && other.m_arrays.empty() && other.m_children.empty()) {
        return;
    }
    auto arena = std::make_unique<Arena>();
    SettingsStorage::DeepCopy(other, *this, *arena);
    m_arena = arena.release();
    m_arena->AddHolder();
    m_holdsArena = true;
}

CKivoProjectSettings::CKivoProjectSettings(CKivoProjectSettings&& other) noexcept
    : m_savedNumericLocale(std::move(other.m_savedNumericLocale))
{
    if (other.m_arena == nullptr) {
        return;
    }
    m_arena = other.m_arena;
    m_holdsArena = true;
    if (other.m_holdsArena) {
        other.m_holdsArena = false;
        other.m_arena = nullptr;
    } else {
        // Out of a tree: the tree's memory now lives as long as this node too.
        m_arena->AddHolder();
    }
    TakeMapsFrom(other);
}

CKivoProjectSettings& CKivoProjectSettings::operator=(const CKivoProjectSettings& other)
{
    if (this == &other) {
        return *this;
    }
    if (!m_holdsArena && m_arena != nullptr) {
        // Inside a tree: the copy goes into the tree's memory. It is made
        // first, so other may lie in this node's own subtree.
        Node copy = SettingsStorage::Scratch(*m_arena);
        SettingsStorage::DeepCopy(other, copy, *m_arena);
        EmptyMaps();
        TakeMapsFrom(copy);
        return *this;
    }
    // Outside a tree: fresh memory, so nothing of the old content lingers.
    auto arena = std::make_unique<Arena>();
    Node copy = SettingsStorage::Scratch(*arena);
    SettingsStorage::DeepCopy(other, copy, *arena);
    EmptyMaps();
    ReleaseArena();
    m_arena = arena.release();
    m_arena->AddHolder();
    m_holdsArena = true;
    TakeMapsFrom(copy);
    return *this;
}

CKivoProjectSettings& CKivoProjectSettings::operator=(CKivoProjectSettings&& other)
{
    if (this == &other) {
        return *this;
    }
    if (other.m_arena == nullptr) {
        Clear();
        return *this;
    }
    if (other.m_arena == m_arena) {
        // Same memory: the content changes hands, nothing is copied. Our old
        // content stays in the arena, so other may lie in our own subtree.
        EmptyMaps();
        TakeMapsFrom(other);
        return *this;
    }
    if (m_holdsArena || m_arena == nullptr) {
        // Outside a tree: share other's memory and let ours go.
        Arena* arena = other.m_arena;
        arena->AddHolder();
        EmptyMaps();
        ReleaseArena();
        m_arena = arena;
        m_holdsArena = true;
        TakeMapsFrom(other);
        other.ReleaseArena();
        return *this;
    }
    // Inside a tree: a node that alone holds its memory brings it along;
    // any other is copied into the tree's memory.
    if (other.m_holdsArena && other.m_arena->Holders() == 1) {
        m_arena->Absorb(*other.m_arena);
        EmptyMaps();
        TakeMapsFrom(other);
        other.ReleaseArena();
        // The nodes brought along write into the tree's memory from now on.
        SettingsStorage::Repoint(*this, m_arena);
        return *this;
    }
    Node copy = SettingsStorage::Scratch(*m_arena);
    SettingsStorage::DeepCopy(other, copy, *m_arena);
    EmptyMaps();
    TakeMapsFrom(copy);
    other.Clear();
    return *this;
}

CKivoProjectSettings::~CKivoProjectSettings()
{
    if (m_savedNumericLocale) {
        std::setlocale(LC_NUMERIC, m_savedNumericLocale->c_str());
    }
    ReleaseArena();
}

CKivoProjectSettings CKivoProjectSettings::InMemoryOf(const CKivoProjectSettings& other)
{
    // Made for a tree's own work: such a node saves no locale.
    CKivoProjectSettings node(InTree{}, nullptr);
    if (other.m_arena != nullptr) {
        node.m_arena = other.m_arena;
        node.m_arena->AddHolder();
        node.m_holdsArena = true;
    }
    return node;
}

CKivoProjectSettings::Arena* CKivoProjectSettings::MemoryForWriting()
{
    if (m_arena == nullptr) {
        m_arena = new Arena;
        m_arena->AddHolder();
        m_holdsArena = true;
    }
    return m_arena;
}

void CKivoProjectSettings::ReleaseArena() noexcept
{
    // A node inside a tree never holds the tree's memory; one outside holds
    // what it points to.
    assert(!m_holdsArena || m_arena != nullptr);
    if (m_holdsArena) {
        if (m_arena->RemoveHolder()) {
            delete m_arena;
        }
        m_holdsArena = false;
        m_arena = nullptr;
    }
}

void CKivoProjectSettings::EmptyMaps() noexcept
{
    SettingsStorage::Empty(m_values);
    SettingsStorage::Empty(m_arrays);
    SettingsStorage::Empty(m_children);
}

void CKivoProjectSettings::TakeMapsFrom(CKivoProjectSettings& other) noexcept
{
    SettingsStorage::Steal(m_values, other.m_values);
    SettingsStorage::Steal(m_arrays, other.m_arrays);
    SettingsStorage::Steal(m_children, other.m_children);
}

void CKivoProjectSettings::Clear() noexcept
{
    EmptyMaps();
    // The one holder of a tree's memory gives all of it back; a node that
    // shares it lets go of its share.
    if (m_holdsArena) {
        if (m_arena->Holders() == 1) {
            m_arena->ReleaseAll();
        } else {
            ReleaseArena();
        }
    }
}

std::size_t CKivoProjectSettings::MemoryBytes() const noexcept
{
    return m_arena == nullptr ? 0 : m_arena->BytesInUse();
}

bool CKivoProjectSettings::Read(WideIStream& stream)
{
    return Read(stream, CallbackPtr());
}

// --- values ----------------------------------------------------------------------

void CKivoProjectSettings::SetTextValue(const WideChar* name, WideStringView text)
{
    Arena& arena = *MemoryForWriting();
    auto& entry = SettingsStorage::FindOrInsert(m_values, WideStringView(name), arena);
    SettingsStorage::AssignText(entry.second, text.data(), text.size(), arena);
}

bool CKivoProjectSettings::GetValue(const WideChar* name, WideString& value) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return false;
    }
    value.assign(it->second.data(), it->second.size());
    return true;
}

bool CKivoProjectSettings::GetValue(const WideChar* name, CKivoString& value) const
{
    value.clear();
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return false;
    }
    value = CKivoString(it->second.data(), it->second.size());
    return true;
}

// --- arrays ----------------------------------------------------------------------

bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<WideString>& words) const
{
    const auto it = m_arrays.find(name);
    if (it == m_arrays.end()) {
        return false;
    }
    words.clear();
    words.reserve(it->second.size());
    for (const Text& word : it->second) {
        words.emplace_back(word.data(), word.size());
    }
    return true;
}

bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<CKivoString>& words) const
{
    const auto it = m_arrays.find(name);
    if (it == m_arrays.end()) {
        return false;
    }
    words.clear();
    words.reserve(it->second.size());
    for (const Text& word : it->second) {
        words.emplace_back(word.data(), word.size());
    }
    return true;
}

void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<CKivoString>& words)
{
    Arena& arena = *MemoryForWriting();
    std::vector<WideStringView> views;
    views.reserve(words.size());
    for (const CKivoString& word : words) {
        views.emplace_back(word.data(), word.GetLength());
    }
    auto& entry = SettingsStorage::FindOrInsert(m_arrays, WideStringView(name), arena);
    SettingsStorage::AssignWords(entry.second, views.begin(), views.end(), views.size(), arena);
}

void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<WideString>& words)
{
    Arena& arena = *MemoryForWriting();
    auto& entry = SettingsStorage::FindOrInsert(m_arrays, WideStringView(name), arena);
    SettingsStorage::AssignWords(entry.second, words.begin(), words.end(), words.size(), arena);
}

void CKivoProjectSettings::SetArray(const WideChar* name, std::vector<WideString>&& words)
{
    std::vector<WideString> taken(std::move(words));
    words.clear();
    SetArray(name, taken);
}

bool CKivoProjectSettings::TakeArray(const WideChar* name, std::vector<WideString>& words)
{
    auto* entry = SettingsStorage::Find(m_arrays, WideStringView(name));
    if (entry == nullptr || entry == m_arrays.end()) {
        return false;
    }
    std::vector<WideString> taken = entry->second.ToVector();
    SettingsStorage::Empty(entry->second);
    words = std::move(taken);
    return true;
}

bool CKivoProjectSettings::MoveArray(const WideChar* name, CKivoProjectSettings& target)
{
    auto* entry = SettingsStorage::Find(m_arrays, WideStringView(name));
    if (entry == m_arrays.end()) {
        return false;
    }
    Arena& arena = *target.MemoryForWriting();
    const bool sameArena = &arena == m_arena;
    auto& destination = SettingsStorage::FindOrInsert(target.m_arrays, WideStringView(name), arena,
                                                      sameArena ? &entry->first : nullptr);
    if (&destination == entry) {
        return true;
    }
    if (sameArena) {
        SettingsStorage::Steal(destination.second, entry->second);
    } else {
        SettingsStorage::AssignWords(destination.second, entry->second.begin(), entry->second.end(),
                                     entry->second.size(), arena);
        SettingsStorage::Empty(entry->second);
    }
    return true;
}

namespace {

// True when the word is already the text the tree gives its 32-bit value:
// an optional "-", then digits without a leading zero, within range.
bool IsPlainInt32Text(WideStringView word) noexcept
{
    const std::size_t sign = !word.empty() && word[0] == u'-' ? 1 : 0;
    const std::size_t digits = word.size() - sign;
    if (digits == 0 || digits > 10 || (word[sign] == u'0' && (digits > 1 || sign == 1))) {
        return false;
    }
    for (std::size_t i = sign; i < word.size(); ++i) {
        if (word[i] < u'0' || word[i] > u'9') {
            return false;
        }
    }
    return digits < 10 ||
           word.compare(sign, 10, sign == 1 ? TANDREL_TEXT("2147483648") : TANDREL_TEXT("2147483647")) <= 0;
}

} // namespace

bool CKivoProjectSettings::NormaliseIntegerArray(const WideChar* name)
{
    auto* entry = SettingsStorage::Find(m_arrays, WideStringView(name));
    if (entry == m_arrays.end()) {
        return false;
    }
    Node::WordList& words = entry->second;
    Text* word = SettingsStorage::Words(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Words already in that form stay as they are, which spares a
        // conversion each way.
        if (IsPlainInt32Text(word[i].View())) {
            continue;
        }
        std::int32_t value = 0;
        if (!Tessaly::CorvaneUtils::SettingsText::ToInt32(word[i].View(), value)) {
            SettingsStorage::Truncate(words, i);
            return true;
        }
        const WideString text = Tessaly::CorvaneUtils::SettingsText::FromInteger(value);
        SettingsStorage::AssignText(word[i], text.data(), text.size(), *m_arena);
    }
    return true;
}

// --- children --------------------------------------------------------------------

bool CKivoProjectSettings::GetChild(const WideChar* name, CKivoProjectSettings& child) const
{
    const auto it = m_children.find(name);
    if (it == m_children.end() || it->second.empty()) {
        return false;
    }
    child = it->second.front();
    return true;
}

bool CKivoProjectSettings::GetChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children) const
{
    const auto it = m_children.find(name);
    if (it == m_children.end()) {
        return false;
    }
    std::vector<CKivoProjectSettings> copies(it->second.begin(), it->second.end());
    children.swap(copies);
    return true;
}

void CKivoProjectSettings::SetChild(const WideChar* name, const CKivoProjectSettings& child)
{
    Arena& arena = *MemoryForWriting();
    // The list and its first element come first, then the copy: a node
    // stored into itself is copied with the list it has just gained.
    auto& entry = SettingsStorage::FindOrInsert(m_children, WideStringView(name), arena);
    SettingsStorage::Resize(entry.second, 1, arena);
    Node copy = SettingsStorage::Scratch(arena);
    SettingsStorage::DeepCopy(child, copy, arena);
    SettingsStorage::Nodes(entry.second)[0] = std::move(copy);
}

void CKivoProjectSettings::SetChild(const WideChar* name, CKivoProjectSettings&& child)
{
    Arena& arena = *MemoryForWriting();
    auto& entry = SettingsStorage::FindOrInsert(m_children, WideStringView(name), arena);
    SettingsStorage::Resize(entry.second, 1, arena);
    SettingsStorage::Nodes(entry.second)[0] = std::move(child);
}

void CKivoProjectSettings::SetChildren(const WideChar* name, const std::vector<CKivoProjectSettings>& children)
{
    Arena& arena = *MemoryForWriting();
    Node::NodeList copies;
    SettingsStorage::Resize(copies, children.size(), arena);
    for (std::size_t i = 0; i < children.size(); ++i) {
        SettingsStorage::DeepCopy(children[i], SettingsStorage::Nodes(copies)[i], arena);
    }
    auto& entry = SettingsStorage::FindOrInsert(m_children, WideStringView(name), arena);
    SettingsStorage::Steal(entry.second, copies);
}

void CKivoProjectSettings::SetChildren(const WideChar* name, std::vector<CKivoProjectSettings>&& children)
{
    std::vector<CKivoProjectSettings> taken(std::move(children));
    children.clear();
    Arena& arena = *MemoryForWriting();
    Node::NodeList moved;
    SettingsStorage::Resize(moved, taken.size(), arena);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SettingsStorage::Nodes(moved)[i] = std::move(taken[i]);
    }
    auto& entry = SettingsStorage::FindOrInsert(m_children, WideStringView(name), arena);
    SettingsStorage::Steal(entry.second, moved);
}

bool CKivoProjectSettings::TakeChild(const WideChar* name, CKivoProjectSettings& child)
{
    auto* entry = SettingsStorage::Find(m_children, WideStringView(name));
    if (entry == m_children.end() || entry->second.empty()) {
        return false;
    }
    child = std::move(SettingsStorage::Nodes(entry->second)[0]);
    return true;
}

bool CKivoProjectSettings::TakeChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children)
{
    auto* entry = SettingsStorage::Find(m_children, WideStringView(name));
    if (entry == m_children.end()) {
        return false;
    }
    std::vector<CKivoProjectSettings> taken;
    taken.reserve(entry->second.size());
    for (std::size_t i = 0; i < entry->second.size(); ++i) {
        taken.push_back(std::move(SettingsStorage::Nodes(entry->second)[i]));
    }
    SettingsStorage::Empty(entry->second);
    children.swap(taken);
    return true;
}

bool CKivoProjectSettings::TakeChildrenIf(const WideChar* name,
                                          const std::function<bool(CKivoProjectSettings& child)>& take)
{
    auto* entry = SettingsStorage::Find(m_children, WideStringView(name));
    if (entry == m_children.end()) {
        return false;
    }
    Node* nodes = SettingsStorage::Nodes(entry->second);
    const std::size_t size = entry->second.size();
    std::size_t kept = 0;
    std::size_t next = 0;
    // Closes the list up to what was decided, also when `take` throws: the
    // children not yet looked at stay.
    const auto closeUp = [&](std::size_t decidedUpTo) noexcept {
        for (std::size_t i = decidedUpTo; i < size; ++i, ++kept) {
            if (kept != i) {
                SettingsStorage::TakeMaps(nodes[kept], nodes[i]);
            }
        }
        SettingsStorage::Truncate(entry->second, kept);
    };
    try {
        for (; next < size; ++next) {
            if (take(nodes[next])) {
                continue;
            }
            if (kept != next) {
                SettingsStorage::TakeMaps(nodes[kept], nodes[next]);
            }
            ++kept;
        }
    } catch (...) {
        closeUp(next);
        throw;
    }
    SettingsStorage::Truncate(entry->second, kept);
    return true;
}

// --- comparison ------------------------------------------------------------------

bool operator==(const CKivoProjectSettings::WordList& a, const CKivoProjectSettings::WordList& b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const CKivoProjectSettings::WordList& a, const std::vector<WideString>& b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Node::Text& word, const WideString& other) { return word == other; });
}

bool operator==(const CKivoProjectSettings::NodeList& a, const CKivoProjectSettings::NodeList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

namespace {

template <class V> bool MapsEqual(const Node::SortedMap<V>& a, const Node::SortedMap<V>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    const auto* x = a.begin();
    for (const auto* y = b.begin(); y != b.end(); ++x, ++y) {
        if (x->first != y->first || !(x->second == y->second)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool operator==(const CKivoProjectSettings& a, const CKivoProjectSettings& b)
{
    return MapsEqual(a.m_values, b.m_values) && MapsEqual(a.m_arrays, b.m_arrays) &&
           MapsEqual(a.m_children, b.m_children);
}

namespace Tessaly::CorvaneUtils {

NumericLocaleCheck::NumericLocaleCheck()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    m_name = current != nullptr ? current : "C";
}

NumericLocaleCheck::~NumericLocaleCheck()
{
    if (!m_confirmed) {
        Restored();
    }
}

void NumericLocaleCheck::Confirm()
{
    m_confirmed = true;
    if (!Restored()) {
        throw std::bad_alloc();
    }
}

bool NumericLocaleCheck::Restored() noexcept
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current != nullptr && m_name == current) {
        return true;
    }
    const char* retried = std::setlocale(LC_NUMERIC, m_name.c_str());
    return retried != nullptr && m_name == retried;
}

} // namespace Tessaly::CorvaneUtils
