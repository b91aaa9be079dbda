#pragma once

#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The in-house string class that keys the settings tree's maps. Names of up
// to InlineCapacity code units live inside the object, so the usual element
// name costs no heap block. Order is ordinal by code unit, the same on every
// platform, which makes the writer's element order predictable.
class TANDREL_API CKivoString {
public:
    static constexpr std::uint32_t InlineCapacity = 27;

    CKivoString() noexcept;
    // Holds the code units before the first NUL.
    explicit CKivoString(const unsigned short* text);
    explicit CKivoString(const WideChar* text);
    // Holds the code units before the first NUL of the first length units.
    // Inline: the reader makes one for every element it stores.
    CKivoString(const WideChar* text, std::size_t length)
    {
        if (length <= InlineCapacity) {
            std::uint32_t n = 0;
            while (n < length && text[n] != WideChar(0)) {
                m_storage.inlineText[n] = text[n];
                ++n;
            }
            m_storage.inlineText[n] = WideChar(0);
            m_length = n;
        } else {
            m_storage.inlineText[0] = WideChar(0);
            AssignLong(text, length);
        }
    }
    explicit CKivoString(const WideString& text);
    CKivoString(const CKivoString& other);
    CKivoString(CKivoString&& other) noexcept;
    CKivoString& operator=(const CKivoString& other);
    CKivoString& operator=(CKivoString&& other) noexcept;
    ~CKivoString();

    void clear() noexcept;
    std::uint32_t GetLength() const noexcept { return m_length; }
    bool empty() const noexcept { return m_length == 0; }

    // NUL-terminated text, valid while the string is unchanged.
    const unsigned short* c_str() const noexcept { return reinterpret_cast<const unsigned short*>(data()); }
    const WideChar* data() const noexcept { return IsInline() ? m_storage.inlineText : m_storage.heapText; }
    WideString ToWideString() const { return WideString(data(), m_length); }

    // Inline: map lookups call these many times per element read.
    bool operator<(const CKivoString& other) const noexcept { return Compare(other) < 0; }
    bool operator==(const CKivoString& other) const noexcept
    {
        return m_length == other.m_length && std::char_traits<WideChar>::compare(data(), other.data(), m_length) == 0;
    }
    bool operator!=(const CKivoString& other) const noexcept { return !(*this == other); }
    int Compare(const CKivoString& other) const noexcept
    {
        const std::uint32_t common = m_length < other.m_length ? m_length : other.m_length;
        const WideChar* a = data();
        const WideChar* b = other.data();
        for (std::uint32_t i = 0; i < common; ++i) {
            if (a[i] != b[i]) {
                return static_cast<std::uint16_t>(a[i]) < static_cast<std::uint16_t>(b[i]) ? -1 : 1;
            }
        }
        return m_length < other.m_length ? -1 : (m_length > other.m_length ? 1 : 0);
    }

private:
    bool IsInline() const noexcept { return m_capacity == 0; }
    void Assign(const WideChar* text, std::size_t length);
    void AssignLong(const WideChar* text, std::size_t length);
    void Release() noexcept;
    // Takes other's text; this string holds nothing yet.
    void TakeFrom(CKivoString& other) noexcept;

    std::uint32_t m_length = 0;
    std::uint32_t m_capacity = 0; // 0: text is inline
    union Storage {
        WideChar inlineText[InlineCapacity + 1];
        WideChar* heapText;
    } m_storage;
};
