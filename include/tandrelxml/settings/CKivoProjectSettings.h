#pragma once

#include <tandrelxml/platform/CKivoString.h>
#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoReadLimitError.h>
#include <tandrelxml/settings/FileName.h>
#include <tandrelxml/settings/NumericLocaleCheck.h>
#include <tandrelxml/settings/NumericLocaleSwitch.h>
#include <tandrelxml/settings/SettingsText.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Tessaly::CorvaneUtils::Detail {
class SettingsArena;
class SettingsStorage;
} // namespace Tessaly::CorvaneUtils::Detail

// The settings document and every node of it. Each node holds values, arrays
// and child lists keyed by name. Child access copies: there are no parent
// pointers and no references into the tree. A node default-constructed while
// LC_NUMERIC is not "C" switches it to "C" (std::bad_alloc when setlocale
// cannot) and restores it when destroyed (its NumericLocaleSwitch; see
// NumericLocaleCheck).
//
// Memory: all of a tree's maps, lists and texts live in one arena that the
// root holds (texts read from a drained document stay where they were read),
// so a read allocates no heap block per element and releasing a tree frees a
// few chunks instead of walking its nodes. A node outside a tree (a copy, an
// output of GetChild or GetChildren) holds memory of its own and outlives the
// tree it came from; a node stored into a tree is copied into the tree's
// memory, or moved there when it can be. Content that a tree drops (replaced
// values that do not fit where they were, replaced or removed children) stays
// in the arena until the root goes.
class TANDREL_API CKivoProjectSettings {
public:
    // Called by the reader: Reset when a node's parse starts, Find after each
    // value element, Replace at the node's end tag.
    class TANDREL_API IFindAndReplaceExcelParameters {
    public:
        virtual ~IFindAndReplaceExcelParameters() = default;
        virtual void Find(const WideString& name, const WideString& value) = 0;
        virtual void Replace(CKivoProjectSettings& node) = 0;
        virtual void Reset() = 0;
    };
    using CallbackPtr = boost::shared_ptr<IFindAndReplaceExcelParameters>;

    // A key of the maps: its code units in the tree's memory (never a NUL).
    // Ordered as CKivoString is, by code unit.
    class Name {
    public:
        Name() noexcept = default;
        Name(const Name&) = delete;
        Name& operator=(const Name&) = delete;

        const WideChar* data() const noexcept { return m_data; }
        std::uint32_t GetLength() const noexcept { return m_length; }
        bool empty() const noexcept { return m_length == 0; }
        WideStringView View() const noexcept { return WideStringView(m_data, m_length); }
        WideString ToWideString() const { return WideString(m_data, m_length); }
        operator CKivoString() const { return CKivoString(m_data, m_length); }

        friend bool operator==(const Name& a, const Name& b) noexcept { return a.View() == b.View(); }
        friend bool operator!=(const Name& a, const Name& b) noexcept { return !(a == b); }
        friend bool operator<(const Name& a, const Name& b) noexcept { return a.View() < b.View(); }
        friend bool operator==(const Name& a, const CKivoString& b) noexcept
        {
            return a.View() == WideStringView(b.data(), b.GetLength());
        }
        friend bool operator==(const CKivoString& a, const Name& b) noexcept { return b == a; }

    private:
        friend class Tessaly::CorvaneUtils::Detail::SettingsStorage;
        const WideChar* m_data = nullptr;
        std::uint32_t m_length = 0;
    };

    // A stored text (a value or an array word): its code units in the tree's
    // memory. Converts to a WideString wherever one is wanted.
    class Text {
    public:
        Text() noexcept = default;
        Text(const Text&) = delete;
        Text& operator=(const Text&) = delete;

        const WideChar* data() const noexcept { return m_data; }
        std::size_t size() const noexcept { return m_length; }
        std::size_t length() const noexcept { return m_length; }
        bool empty() const noexcept { return m_length == 0; }
        const WideChar* begin() const noexcept { return m_data; }
        const WideChar* end() const noexcept { return m_data + m_length; }
        WideChar operator[](std::size_t i) const noexcept { return m_data[i]; }
        WideStringView View() const noexcept { return WideStringView(m_data, m_length); }
        WideString str() const { return WideString(m_data, m_length); }
        operator WideString() const { return str(); }
        operator WideStringView() const noexcept { return View(); }

        friend bool operator==(const Text& a, const Text& b) noexcept { return a.View() == b.View(); }
        friend bool operator==(const Text& a, const WideString& b) noexcept { return a.View() == WideStringView(b); }
        friend bool operator==(const WideString& a, const Text& b) noexcept { return b == a; }
        friend bool operator==(const Text& a, const WideChar* b) noexcept { return a.View() == WideStringView(b); }
        friend bool operator==(const WideChar* a, const Text& b) noexcept { return b == a; }
        template <class T> friend bool operator!=(const Text& a, const T& b) noexcept { return !(a == b); }

    private:
        friend class Tessaly::CorvaneUtils::Detail::SettingsStorage;
        WideChar* m_data = nullptr;
        std::uint32_t m_length = 0;
        std::uint32_t m_capacity = 0;
    };

    // The words of an array.
    class WordList {
    public:
        WordList() noexcept = default;
        WordList(const WordList&) = delete;
        WordList& operator=(const WordList&) = delete;

        std::size_t size() const noexcept { return m_size; }
        std::size_t capacity() const noexcept { return m_capacity; }
        bool empty() const noexcept { return m_size == 0; }
        const Text* begin() const noexcept { return m_data; }
        const Text* end() const noexcept { return m_data + m_size; }
        const Text& operator[](std::size_t i) const noexcept { return m_data[i]; }
        const Text& front() const noexcept { return m_data[0]; }
        const Text& back() const noexcept { return m_data[m_size - 1]; }
        std::vector<WideString> ToVector() const { return std::vector<WideString>(begin(), end()); }
        operator std::vector<WideString>() const { return ToVector(); }

        friend TANDREL_API bool operator==(const WordList& a, const WordList& b) noexcept;
        friend TANDREL_API bool operator==(const WordList& a, const std::vector<WideString>& b) noexcept;
        friend bool operator==(const std::vector<WideString>& a, const WordList& b) noexcept { return b == a; }
        template <class T> friend bool operator!=(const WordList& a, const T& b) noexcept { return !(a == b); }

    private:
        friend class Tessaly::CorvaneUtils::Detail::SettingsStorage;
        Text* m_data = nullptr;
        std::uint32_t m_size = 0;
        std::uint32_t m_capacity = 0;
    };

    // A list of child nodes; a child's position is its index in the text.
    class NodeList {
    public:
        NodeList() noexcept = default;
        NodeList(const NodeList&) = delete;
        NodeList& operator=(const NodeList&) = delete;

        std::size_t size() const noexcept { return m_size; }
        bool empty() const noexcept { return m_size == 0; }
        const CKivoProjectSettings* begin() const noexcept { return m_data; }
        const CKivoProjectSettings* end() const noexcept { return m_data + m_size; }
        const CKivoProjectSettings& operator[](std::size_t i) const noexcept { return m_data[i]; }
        const CKivoProjectSettings& front() const noexcept { return m_data[0]; }
        const CKivoProjectSettings& back() const noexcept { return m_data[m_size - 1]; }
        // Copies, each holding memory of its own.
        std::vector<CKivoProjectSettings> ToVector() const { return std::vector<CKivoProjectSettings>(begin(), end()); }
        operator std::vector<CKivoProjectSettings>() const { return ToVector(); }

        friend TANDREL_API bool operator==(const NodeList& a, const NodeList& b);
        friend bool operator!=(const NodeList& a, const NodeList& b) { return !(a == b); }

    private:
        friend class Tessaly::CorvaneUtils::Detail::SettingsStorage;
        CKivoProjectSettings* m_data = nullptr;
        std::uint32_t m_size = 0;
        std::uint32_t m_capacity = 0;
    };

    // A map from name to V, ordered by name, as a sorted array in the tree's
    // memory: iteration gives entries with `first` (the name) and `second`.
    template <class V> class SortedMap {
    public:
        struct Entry {
            Name first;
            V second;
        };
        using value_type = Entry;
        using const_iterator = const Entry*;
        using iterator = const Entry*;

        SortedMap() noexcept = default;
        SortedMap(const SortedMap&) = delete;
        SortedMap& operator=(const SortedMap&) = delete;

        std::size_t size() const noexcept { return m_size; }
        bool empty() const noexcept { return m_size == 0; }
        const Entry* begin() const noexcept { return m_data; }
        const Entry* end() const noexcept { return m_data + m_size; }

        const Entry* find(WideStringView name) const noexcept
        {
            std::size_t low = 0;
            std::size_t high = m_size;
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                const int order = m_data[middle].first.View().compare(name);
                if (order == 0) {
                    return m_data + middle;
                }
                if (order < 0) {
                    low = middle + 1;
                } else {
                    high = middle;
                }
            }
            return end();
        }
        const Entry* find(const CKivoString& name) const noexcept
        {
            return find(WideStringView(name.data(), name.GetLength()));
        }
        const Entry* find(const WideChar* name) const noexcept { return find(WideStringView(name)); }
        std::size_t count(const CKivoString& name) const noexcept { return find(name) == end() ? 0 : 1; }
        const V& at(const CKivoString& name) const
        {
            const Entry* entry = find(name);
            if (entry == end()) {
                throw std::out_of_range("CKivoProjectSettings: no entry of that name");
            }
            return entry->second;
        }

    private:
        friend class Tessaly::CorvaneUtils::Detail::SettingsStorage;
        Entry* m_data = nullptr;
        std::uint32_t m_size = 0;
        std::uint32_t m_capacity = 0;
    };

    using ValuesMap = SortedMap<Text>;
    using ArraysMap = SortedMap<WordList>;
    using ChildrenMap = SortedMap<NodeList>;

    // Deepest nesting of indexed elements that Read accepts (the root is 0).
    static constexpr int MaxReadDepth = 512;

    CKivoProjectSettings();
    // Copies the maps into memory of its own; a copy never restores a locale.
    CKivoProjectSettings(const CKivoProjectSettings& other);
    // Takes the maps and the duty to restore the saved locale. A node moved
    // out of a tree shares the tree's memory, which then lives as long as
    // either.
    CKivoProjectSettings(CKivoProjectSettings&& other) noexcept;
    // Both assignments take over the maps only; each node keeps its own
    // saved locale name, so no restore is lost or doubled.
    CKivoProjectSettings& operator=(const CKivoProjectSettings& other);
    CKivoProjectSettings& operator=(CKivoProjectSettings&& other);
    ~CKivoProjectSettings();

    // An empty node whose content lives in the memory of `other`'s tree, so
    // that moving nodes between the two costs no copy. It saves no locale.
    static CKivoProjectSettings InMemoryOf(const CKivoProjectSettings& other);

    void Clear() noexcept;

    // Reading (always true; may throw CKivoReadLimitError, allocation errors
    // and whatever the callback throws).
    bool Read(WideIStream& stream, const CallbackPtr& callback);
    bool Read(WideIStream& stream);

    // Writing. The file variant is false when the path holds a NUL code unit,
    // the file cannot be opened, or writing or closing it fails; WriteFile
    // tells which, and puts the system's cause (errno) of a failed open,
    // write or close in *systemError (0 for any other outcome).
    enum class WriteStatus { Written, PathHoldsNul, CannotOpen, Incomplete };
    bool Write(const WideString& fileName) const;
    WriteStatus WriteFile(const WideString& fileName, int* systemError = nullptr) const;
    // The stream variant is false when the stream has failed, before or
    // while the document is written or flushed.
    bool Write(WideOStream& stream) const;

    // Values.
    bool GetValue(const WideChar* name, WideString& value) const;
    bool GetValue(const WideChar* name, CKivoString& value) const;
    template <class T> bool GetValue(const WideChar* name, T& value) const;
    template <class T> void SetValue(const WideChar* name, const T& value);

    // Arrays.
    bool GetArray(const WideChar* name, std::vector<WideString>& words) const;
    bool GetArray(const WideChar* name, std::vector<CKivoString>& words) const;
    template <class T> bool GetArray(const WideChar* name, std::vector<T>& words) const;
    void SetArray(const WideChar* name, const std::vector<CKivoString>& words);
    void SetArray(const WideChar* name, const std::vector<WideString>& words);
    void SetArray(const WideChar* name, std::vector<WideString>&& words);
    template <class T> void SetArray(const WideChar* name, const std::vector<T>& words);
    // As GetArray, but the words are moved out and the entry left empty.
    bool TakeArray(const WideChar* name, std::vector<WideString>& words);
    // Moves the array into target's array of the same name (replacing it);
    // the entry here is left empty. False when there is none (target keeps
    // what it had). Costs no copy when target lives in this node's memory.
    bool MoveArray(const WideChar* name, CKivoProjectSettings& target);
    // Moves every array into target, which has none yet and lives in this
    // node's memory: the map changes hands whole, and no entry is looked up.
    // False, and nothing moved, for any other target.
    bool MoveArrays(CKivoProjectSettings& target) noexcept;
    // The words as 32-bit integers in decimal text, as GetArray<int32_t>
    // followed by SetArray<int32_t> leave them: up to the first word that is
    // not one. False when there is no such array.
    bool NormaliseIntegerArray(const WideChar* name);

    // Children. The copying forms are the document's contract; the moving
    // forms let our own steps avoid deep copies of large subtrees.
    bool GetChild(const WideChar* name, CKivoProjectSettings& child) const;
    bool GetChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children) const;
    void SetChild(const WideChar* name, const CKivoProjectSettings& child);
    void SetChild(const WideChar* name, CKivoProjectSettings&& child);
    void SetChildren(const WideChar* name, const std::vector<CKivoProjectSettings>& children);
    void SetChildren(const WideChar* name, std::vector<CKivoProjectSettings>&& children);
    // As GetChild / GetChildren, but the content is moved out; the list keeps
    // an empty node in place of element 0 (TakeChild) or becomes empty. The
    // nodes taken share this tree's memory.
    bool TakeChild(const WideChar* name, CKivoProjectSettings& child);
    bool TakeChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children);
    // Removes from the list of `name` every child for which `take` returns
    // true, called on each child in order; the others close up in place and
    // keep their order. `take` may move a child's content out (into a node
    // in this tree's memory, so nothing is copied) before it goes. False
    // when there is no such list.
    // `take` is called directly, not through a std::function: it runs once
    // per child of long lists.
    template <class Take> bool TakeChildrenIf(const WideChar* name, Take&& take)
    {
        using Function = std::remove_reference_t<Take>;
        return TakeChildrenIf(name, const_cast<void*>(static_cast<const void*>(std::addressof(take))),
                              [](void* function, CKivoProjectSettings& child) -> bool {
                                  return (*static_cast<Function*>(function))(child);
                              });
    }
    using ChildTest = bool (*)(void* context, CKivoProjectSettings& child);
    bool TakeChildrenIf(const WideChar* name, void* context, ChildTest take);

    // Read-only views, for the writer, tests and measurements.
    const ValuesMap& Values() const noexcept { return m_values; }
    const ArraysMap& Arrays() const noexcept { return m_arrays; }
    const ChildrenMap& Children() const noexcept { return m_children; }
    // The LC_NUMERIC name this node restores when destroyed (empty: none).
    std::string SavedNumericLocale() const { return m_numericLocale.SavedName(); }
    // Bytes of the memory this node's tree holds (measurements).
    std::size_t MemoryBytes() const noexcept;

    // Equal content (the three maps); the saved locale is not compared.
    friend TANDREL_API bool operator==(const CKivoProjectSettings& a, const CKivoProjectSettings& b);
    friend bool operator!=(const CKivoProjectSettings& a, const CKivoProjectSettings& b) { return !(a == b); }

private:
    friend class Tessaly::CorvaneUtils::Detail::SettingsStorage;
    friend class SettingsReader;
    friend class SettingsWriter;
    using Arena = Tessaly::CorvaneUtils::Detail::SettingsArena;

    // A node inside a tree: its content lives in `arena`, which it does not
    // hold.
    struct InTree {};
    CKivoProjectSettings(InTree, Arena* arena) noexcept : m_arena(arena) {}

    Arena* MemoryForWriting();
    void ReleaseArena() noexcept;
    void EmptyMaps() noexcept;
    void TakeMapsFrom(CKivoProjectSettings& other) noexcept;
    void SetTextValue(const WideChar* name, WideStringView text);

    // Where the content lives; null for a node outside a tree that holds
    // nothing yet.
    Arena* m_arena = nullptr;
    // True for a node outside a tree: it holds m_arena (with any other
    // nodes that share it). Nodes inside a tree hold nothing, so a tree is
    // released without visiting them.
    bool m_holdsArena = false;
    Tessaly::CorvaneUtils::NumericLocaleSwitch m_numericLocale;
    ValuesMap m_values;
    ArraysMap m_arrays;
    ChildrenMap m_children;
};

template <class T> bool CKivoProjectSettings::GetValue(const WideChar* name, T& value) const
{
    static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>,
                  "GetValue<T> converts to a 32-bit signed integer or a double");
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return false;
    }
    T converted{};
    bool ok = false;
    if constexpr (std::is_same_v<T, double>) {
        ok = Tessaly::CorvaneUtils::SettingsText::ToDouble(it->second.View(), converted);
    } else {
        ok = Tessaly::CorvaneUtils::SettingsText::ToInt32(it->second.View(), converted);
    }
    if (ok) {
        value = converted;
    }
    return ok;
}

template <class T> void CKivoProjectSettings::SetValue(const WideChar* name, const T& value)
{
    using namespace Tessaly::CorvaneUtils;
    if constexpr (std::is_convertible_v<const T&, WideString> && !std::is_arithmetic_v<T>) {
        const WideString text(value);
        SetTextValue(name, text);
    } else if constexpr (std::is_floating_point_v<T>) {
        SetTextValue(name, SettingsText::FromDouble(static_cast<double>(value)));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        SetTextValue(name, SettingsText::FromInteger(static_cast<long long>(value)));
    } else if constexpr (std::is_integral_v<T>) {
        SetTextValue(name, SettingsText::FromUnsigned(static_cast<unsigned long long>(value)));
    } else {
        static_assert(!sizeof(T), "SetValue<T> takes a wide string, an integer or a double");
    }
}

template <class T> bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<T>& words) const
{
    static_assert(std::is_same_v<T, std::int32_t>, "GetArray<T> converts to 32-bit signed integers");
    const auto it = m_arrays.find(name);
    if (it == m_arrays.end()) {
        return false;
    }
    words.clear();
    for (const Text& word : it->second) {
        std::int32_t converted = 0;
        if (!Tessaly::CorvaneUtils::SettingsText::ToInt32(word.View(), converted)) {
            return false;
        }
        words.push_back(converted);
    }
    return true;
}

template <class T> void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<T>& words)
{
    static_assert(std::is_same_v<T, std::int32_t>, "SetArray<T> takes 32-bit signed integers");
    std::vector<WideString> texts;
    texts.reserve(words.size());
    for (const T word : words) {
        texts.push_back(Tessaly::CorvaneUtils::SettingsText::FromInteger(word));
    }
    SetArray(name, texts);
}
