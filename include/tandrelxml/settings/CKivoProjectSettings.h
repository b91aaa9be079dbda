#pragma once

#include <tandrelxml/platform/CKivoString.h>
#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Thrown when a document asks the reader for more than its own length can
// justify (nesting too deep, a child index far beyond the text). The tree
// keeps what was read before.
class TANDREL_API CKivoReadLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings document and every node of it. Each node holds values, arrays
// and child lists keyed by name. Child access copies: there are no parent
// pointers and no references into the tree. A node default-constructed while
// LC_NUMERIC is not "C" switches it to "C" and restores it when destroyed.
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

    using ValuesMap = std::map<CKivoString, WideString>;
    using ArraysMap = std::map<CKivoString, std::vector<WideString>>;
    using ChildrenMap = std::map<CKivoString, std::vector<CKivoProjectSettings>>;

    // Deepest nesting of indexed elements that Read accepts (the root is 0).
    static constexpr int MaxReadDepth = 512;

    CKivoProjectSettings();
    // Copies the maps only: a copy never restores a locale.
    CKivoProjectSettings(const CKivoProjectSettings& other);
    // Takes the maps and the duty to restore the saved locale.
    CKivoProjectSettings(CKivoProjectSettings&& other) noexcept;
    // Both assignments take over the maps only; each node keeps its own
    // saved locale name, so no restore is lost or doubled.
    CKivoProjectSettings& operator=(const CKivoProjectSettings& other);
    CKivoProjectSettings& operator=(CKivoProjectSettings&& other) noexcept;
    ~CKivoProjectSettings();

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
    // As GetArray, but the words are moved out and the entry left empty.
    bool TakeArray(const WideChar* name, std::vector<WideString>& words);
    template <class T> void SetArray(const WideChar* name, const std::vector<T>& words);

    // Children. The copying forms are the document's contract; the moving
    // forms let our own steps avoid deep copies of large subtrees.
    bool GetChild(const WideChar* name, CKivoProjectSettings& child) const;
    bool GetChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children) const;
    void SetChild(const WideChar* name, const CKivoProjectSettings& child);
    void SetChild(const WideChar* name, CKivoProjectSettings&& child);
    void SetChildren(const WideChar* name, const std::vector<CKivoProjectSettings>& children);
    void SetChildren(const WideChar* name, std::vector<CKivoProjectSettings>&& children);
    // As GetChild / GetChildren, but the content is moved out; the list keeps
    // an empty node in place of element 0 (TakeChild) or becomes empty.
    bool TakeChild(const WideChar* name, CKivoProjectSettings& child);
    bool TakeChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children);

    // Read-only views, for the writer, tests and measurements.
    const ValuesMap& Values() const noexcept { return m_values; }
    const ArraysMap& Arrays() const noexcept { return m_arrays; }
    const ChildrenMap& Children() const noexcept { return m_children; }
    // The LC_NUMERIC name this node restores when destroyed (empty: none).
    const std::string& SavedNumericLocale() const noexcept { return m_savedNumericLocale; }

    // Equal content (the three maps); the saved locale is not compared.
    friend TANDREL_API bool operator==(const CKivoProjectSettings& a, const CKivoProjectSettings& b);
    friend bool operator!=(const CKivoProjectSettings& a, const CKivoProjectSettings& b) { return !(a == b); }

private:
    friend class SettingsReader;
    friend class SettingsWriter;

    ValuesMap m_values;
    ArraysMap m_arrays;
    ChildrenMap m_children;
    std::string m_savedNumericLocale;
};

namespace Tessaly::CorvaneUtils::SettingsText {

// Text forms of numbers as the tree stores them: integers in plain decimal,
// doubles with 17 significant digits ("%.17g", "nan", "-inf"), exactly as
// boost::lexical_cast gives them in the classic locale, whatever the C and
// C++ locales of the process.
TANDREL_API WideString FromInteger(long long value);
TANDREL_API WideString FromUnsigned(unsigned long long value);
TANDREL_API WideString FromDouble(double value);

// Whole-text conversions that take exactly the texts boost::lexical_cast
// takes in the classic locale, whatever the locales of the process; false
// (and the value as it was) for any other text, also for one with a
// non-ASCII code unit.
TANDREL_API bool ToInt32(WideStringView text, std::int32_t& value);
TANDREL_API bool ToDouble(WideStringView text, double& value);
TANDREL_API bool ToInt32(const WideString& text, std::int32_t& value);
TANDREL_API bool ToDouble(const WideString& text, double& value);

// The file name for a wide path on this platform: its UTF-8, a surrogate
// pair as its one four-byte sequence and an unpaired surrogate as three
// bytes (the file's content is written unit by unit). False when the path
// holds a NUL.
TANDREL_API bool ToFileName(const WideString& path, std::string& fileName);

} // namespace Tessaly::CorvaneUtils::SettingsText

template <class T> bool CKivoProjectSettings::GetValue(const WideChar* name, T& value) const
{
    static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>,
                  "GetValue<T> converts to a 32-bit signed integer or a double");
    const auto it = m_values.find(CKivoString(name));
    if (it == m_values.end()) {
        return false;
    }
    T converted{};
    bool ok = false;
    if constexpr (std::is_same_v<T, double>) {
        ok = Tessaly::CorvaneUtils::SettingsText::ToDouble(it->second, converted);
    } else {
        ok = Tessaly::CorvaneUtils::SettingsText::ToInt32(it->second, converted);
    }
    if (ok) {
        value = converted;
    }
    return ok;
}

template <class T> void CKivoProjectSettings::SetValue(const WideChar* name, const T& value)
{
    using namespace Tessaly::CorvaneUtils;
    WideString text;
    if constexpr (std::is_convertible_v<const T&, WideString> && !std::is_arithmetic_v<T>) {
        text = WideString(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        text = SettingsText::FromDouble(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        text = SettingsText::FromInteger(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        text = SettingsText::FromUnsigned(static_cast<unsigned long long>(value));
    } else {
        static_assert(!sizeof(T), "SetValue<T> takes a wide string, an integer or a double");
    }
    m_values[CKivoString(name)] = std::move(text);
}

template <class T> bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<T>& words) const
{
    static_assert(std::is_same_v<T, std::int32_t>, "GetArray<T> converts to 32-bit signed integers");
    const auto it = m_arrays.find(CKivoString(name));
    if (it == m_arrays.end()) {
        return false;
    }
    words.clear();
    for (const WideString& word : it->second) {
        std::int32_t converted = 0;
        if (!Tessaly::CorvaneUtils::SettingsText::ToInt32(word, converted)) {
            return false;
        }
        words.push_back(converted);
    }
    return true;
}

template <class T> void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<T>& words)
{
    static_assert(std::is_same_v<T, std::int32_t>, "SetArray<T> takes 32-bit signed integers");
    std::vector<WideString>& list = m_arrays[CKivoString(name)];
    list.clear();
    list.reserve(words.size());
    for (const T word : words) {
        list.push_back(Tessaly::CorvaneUtils::SettingsText::FromInteger(word));
    }
}
