#include <tandrelxml/settings/CKivoProjectSettings.h>

#include "settings/detail/SettingsArena.h"
#include "settings/detail/SettingsStorage.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

using Tessaly::CorvaneUtils::Detail::SettingsArena;
using Tessaly::CorvaneUtils::Detail::SettingsStorage;

namespace {
using Node = CKivoProjectSettings;
} // namespace

// --- life cycle ------------------------------------------------------------------

CKivoProjectSettings::CKivoProjectSettings()
    : m_numericLocale(Tessaly::CorvaneUtils::NumericLocaleSwitch::SwitchToClassic())
{
}

CKivoProjectSettings::CKivoProjectSettings(const CKivoProjectSettings& other)
{
    // An empty source needs no arena; the first write makes one through MemoryForWriting.
    if (other.m_values.empty() && other.m_arrays.empty() && other.m_children.empty()) {
        return;
    }
    auto arena = std::make_unique<Arena>();
    SettingsStorage::DeepCopy(other, *this, *arena);
    // The raw pointer is taken over only once the copy is complete; if DeepCopy throws, the
    // unique_ptr still frees the arena. From here on the holder count decides its life.
    m_arena = arena.release();
    m_arena->AddHolder();
    m_holdsArena = true;
}

// The saved locale name moves along, so restoring it becomes the duty of the new node. The maps
// change hands without a copy, which is why their arena must be secured first.
CKivoProjectSettings::CKivoProjectSettings(CKivoProjectSettings&& other) noexcept
    : m_numericLocale(std::move(other.m_numericLocale))
{
    // Content exists only in an arena, so a node without one has nothing to hand over.
    if (other.m_arena == nullptr) {
        return;
    }
    m_arena = other.m_arena;
    m_holdsArena = true;
    // A holder passes its hold on, so the count stays as it was and the source ends without an
    // arena.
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
    // A pointer without a hold marks a node inside a tree.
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
    // The copy is already complete in the new arena, so other may lie in this node's subtree. The
    // maps must be emptied before the arena they point into is released.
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
    // Must be tested before the cases below, which release or absorb one of two different arenas.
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
        // The new hold comes before either release: with other as the only holder the count goes
        // from 1 to 2, then back to 1 when other lets go, so the arena outlives the handover. If
        // other sits inside a tree its ReleaseArena does nothing, and the tree and this node share
        // the memory.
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
        // The chunks now belong to this tree's arena, so this drops the last hold on the emptied
        // arena object and deletes it.
        other.ReleaseArena();
        // The nodes brought along write into the tree's memory from now on.
        SettingsStorage::Repoint(*this, m_arena);
        return *this;
    }
    Node copy = SettingsStorage::Scratch(*m_arena);
    SettingsStorage::DeepCopy(other, copy, *m_arena);
    EmptyMaps();
    TakeMapsFrom(copy);
    // Leaves the source empty, as the paths that take its maps do.
    other.Clear();
    return *this;
}

CKivoProjectSettings::~CKivoProjectSettings()
{
    // The saved locale, if any, is restored by m_numericLocale.
    ReleaseArena();
}

// Gives an empty node that shares the arena of other, so content moved between the two takes the
// same-memory path of the move assignment and is not copied. The added hold lets the node outlive
// other.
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

// Every setter calls this before it touches a map. A node that already points to an arena, held or
// not, keeps using it; one without becomes the first holder of a new one.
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
        // True means that no holder is left, and this node has to delete the arena.
        if (m_arena->RemoveHolder()) {
            delete m_arena;
        }
        m_holdsArena = false;
        m_arena = nullptr;
    }
}

// Drops the entries only; their bytes stay in the arena until it is released or goes.
void CKivoProjectSettings::EmptyMaps() noexcept
{
    SettingsStorage::Empty(m_values);
    SettingsStorage::Empty(m_arrays);
    SettingsStorage::Empty(m_children);
}

// Expects this node's maps to be empty and the arena behind the entries of other to be kept alive
// by this node or its tree: only pointers change hands.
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
        // ReleaseAll keeps the arena object for later writes. With more holders the others still
        // need the content, so this node ends without an arena and its next write makes a new one.
        // Inside a tree neither happens, and the memory stays in use.
        if (m_arena->Holders() == 1) {
            m_arena->ReleaseAll();
        } else {
            ReleaseArena();
        }
    }
}

std::size_t CKivoProjectSettings::MemoryBytes() const noexcept
{
    // Counts the whole arena, so a child inside a tree, or a node that shares the memory, reports
    // the same number as the root.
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
    // Reached only for a stored name; a missing one leaves the caller's value as it was.
    value.assign(it->second.data(), it->second.size());
    return true;
}

bool CKivoProjectSettings::GetValue(const WideChar* name, CKivoString& value) const
{
    // Unlike the WideString overload, this one leaves an empty value when the name is missing.
    value.clear();
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return false;
    }
    value = CKivoString(it->second.data(), it->second.size());
    return true;
}

// --- arrays ----------------------------------------------------------------------

namespace {

// The words of the array `name`, each as a String made of its code units.
template <class String> bool CopyWords(const Node::ArraysMap& arrays, const WideChar* name, std::vector<String>& words)
{
    const auto it = arrays.find(name);
    if (it == arrays.end()) {
        return false;
    }
    // Cleared only after the array is found, so a missing name leaves the caller's vector
    // unchanged.
    words.clear();
    words.reserve(it->second.size());
    for (const Node::Text& word : it->second) {
        words.emplace_back(word.data(), word.size());
    }
    return true;
}

} // namespace

bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<WideString>& words) const
{
    return CopyWords(m_arrays, name, words);
}

bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<CKivoString>& words) const
{
    return CopyWords(m_arrays, name, words);
}

void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<CKivoString>& words)
{
    Arena& arena = *MemoryForWriting();
    // The views only point into the caller's strings; the code units are copied once, by
    // AssignWords.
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
    // The words still have to be copied into the arena; the move only makes sure that the caller's
    // vector ends empty. As taken is a named variable, the call below picks the const overload and
    // not this one again.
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
    // The vector is built before the list is emptied, so a failed allocation loses no words. The
    // name stays in the map with an empty list, and a second call returns true with no words.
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
    // Within one arena the word list can simply change hands. Between two arenas the words must be
    // copied, because each arena may go at a different time.
    const bool sameArena = &arena == m_arena;
    auto& destination = SettingsStorage::FindOrInsert(target.m_arrays, WideStringView(name), arena,
                                                      sameArena ? &entry->first : nullptr);
    // The target is this very node: the array is already in place, and the steps below would move
    // it onto itself.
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

bool CKivoProjectSettings::MoveArrays(CKivoProjectSettings& target) noexcept
{
    if (m_arena == nullptr || target.m_arena != m_arena || !target.m_arrays.empty()) {
        return false;
    }
    SettingsStorage::Steal(target.m_arrays, m_arrays);
    return true;
}

namespace {

// Four code units from any address.
std::uint64_t FourUnits(const WideChar* units) noexcept
{
    std::uint64_t four = 0;
    std::memcpy(&four, units, sizeof four);
    return four;
}

// Whether each unit of the three fours is a decimal digit: 0x30 to 0x39,
// lane by lane, with no carry from one unit into the next.
bool AreDigits(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept
{
    constexpr std::uint64_t High = 0xFFF0FFF0FFF0FFF0u;
    constexpr std::uint64_t Digit = 0x0030003000300030u;
    constexpr std::uint64_t Low = 0x000F000F000F000Fu;
    constexpr std::uint64_t Six = 0x0006000600060006u;
    constexpr std::uint64_t OverNine = 0x0010001000100010u;
    const std::uint64_t notDigitRange = ((a & High) ^ Digit) | ((b & High) ^ Digit) | ((c & High) ^ Digit);
    const std::uint64_t overNine = ((a & Low) + Six) | ((b & Low) + Six) | ((c & Low) + Six);
    return notDigitRange == 0 && (overNine & OverNine) == 0;
}

// True when the word is already the text the tree gives its 32-bit value:
// an optional "-", then digits without a leading zero, within range.
bool IsPlainInt32Text(WideStringView word) noexcept
{
    const std::size_t size = word.size();
    if (size == 0) {
        return false;
    }
    const std::size_t sign = word[0] == u'-' ? 1 : 0;
    const std::size_t digits = size - sign;
    if (digits == 0 || digits > 10 || (word[sign] == u'0' && (digits > 1 || sign == 1))) {
        return false;
    }
    // Whole units at a time, four in a 64-bit word: three overlapping loads
    // cover up to ten digits whatever their number, so a word's check has
    // no loop whose end varies with it (most words of an array differ in
    // length, and a loop would guess its end wrong for them).
    const WideChar* units = word.data() + sign;
    if (digits < 4) {
        for (std::size_t i = 0; i < digits; ++i) {
            if (units[i] < u'0' || units[i] > u'9') {
                return false;
            }
        }
    } else if (!AreDigits(FourUnits(units), FourUnits(units + std::min<std::size_t>(4, digits - 4)),
                          FourUnits(units + digits - 4))) {
        return false;
    }
    return digits < 10 ||
           word.compare(sign, 10, sign == 1 ? TANDREL_TEXT("2147483648") : TANDREL_TEXT("2147483647")) <= 0;
}

} // namespace

// Rewrites each word as the plain text of its 32-bit value, in place. False means only that the
// array is missing; a word that does not convert still gives true.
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
            // The first word that does not convert ends the array: if it is the third, i is 2 and
            // the first two words remain.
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
    // A name can be present with an empty list, for example after TakeChildren, and then there is
    // no first child to copy.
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
    // Each copy gets an arena of its own through the copy constructor, so the results do not
    // depend on this tree. They are complete before the swap, and a throw leaves the caller's
    // vector unchanged.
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
    // Sets the list to exactly one element, so further children under this name are dropped.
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
    // The slot lies inside the tree, so the move assignment takes over content from the same
    // arena, absorbs the arena of a sole holder, and copies anything else.
    SettingsStorage::Nodes(entry.second)[0] = std::move(child);
}

void CKivoProjectSettings::SetChildren(const WideChar* name, const std::vector<CKivoProjectSettings>& children)
{
    Arena& arena = *MemoryForWriting();
    // The new list is built completely before the map is touched: if a copy throws, the old
    // children are still in place and a new name has not been added.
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
    // Empties the caller's vector at once; the nodes then move from taken into the tree one by
    // one.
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
    // Only the content leaves: the emptied node keeps its place in the list. A child variable
    // outside any tree ends up sharing this tree's arena, so the whole arena lives at least as
    // long as that variable keeps its hold.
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
    // With the room reserved, no allocation can fail once nodes have begun to leave the tree.
    taken.reserve(entry->second.size());
    for (std::size_t i = 0; i < entry->second.size(); ++i) {
        // Uses the move constructor, which adds a hold for each node out of a tree: if the root
        // was the only holder, taking three children raises the count from 1 to 4. A later Clear
        // of the root then lets go of its share rather than calling ReleaseAll.
        taken.push_back(std::move(SettingsStorage::Nodes(entry->second)[i]));
    }
    SettingsStorage::Empty(entry->second);
    children.swap(taken);
    return true;
}

bool CKivoProjectSettings::TakeChildrenIf(const WideChar* name, void* context, ChildTest take)
{
    auto* entry = SettingsStorage::Find(m_children, WideStringView(name));
    if (entry == m_children.end()) {
        return false;
    }
    // Both the node pointer and the size are read once, so the callback must not change this list
    // while it runs.
    Node* nodes = SettingsStorage::Nodes(entry->second);
    const std::size_t size = entry->second.size();
    std::size_t kept = 0;
    std::size_t next = 0;
    // Closes the list up to what was decided, also when `take` throws: the
    // children not yet looked at stay.
    const auto closeUp = [&](std::size_t decidedUpTo) noexcept {
        // If the callback throws at index 2 of four after one child was kept and one taken, kept
        // is 1: children 2 and 3 move to slots 1 and 2, and three remain. The child that caused
        // the throw is among them.
        for (std::size_t i = decidedUpTo; i < size; ++i, ++kept) {
            if (kept != i) {
                SettingsStorage::TakeMaps(nodes[kept], nodes[i]);
            }
        }
        SettingsStorage::Truncate(entry->second, kept);
    };
    try {
        for (; next < size; ++next) {
            // True means that the child is taken and its slot may be reused. With only index 1 of
            // four taken, children 2 and 3 move down to slots 1 and 2, in their old order, and the
            // list is cut to three.
            if (take(context, nodes[next])) {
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
    // Equal lists have the same number of words in the same order.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const CKivoProjectSettings::WordList& a, const std::vector<WideString>& b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Node::Text& word, const WideString& other) { return word == other; });
}

// Compares node by node through the operator for whole nodes below, which comes back here for
// their children, so the comparison covers the full depth.
bool operator==(const CKivoProjectSettings::NodeList& a, const CKivoProjectSettings::NodeList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

namespace {

// Both maps are sorted by name, so equal maps hold equal entries at equal positions, whatever
// order they were filled in. The size check comes first because the loop is bounded by b alone and
// x must not run past the end of a.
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

// Only content counts: arenas, holds and a saved locale play no part.
bool operator==(const CKivoProjectSettings& a, const CKivoProjectSettings& b)
{
    return MapsEqual(a.m_values, b.m_values) && MapsEqual(a.m_arrays, b.m_arrays) &&
           MapsEqual(a.m_children, b.m_children);
}
