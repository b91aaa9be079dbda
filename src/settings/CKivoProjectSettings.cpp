#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <clocale>
#include <cstring>
#include <utility>

CKivoProjectSettings::CKivoProjectSettings()
{
    // Only a node made while the locale is not "C" saves a name; in practice
    // that is a root, and it restores the name when it is destroyed.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current != nullptr && std::strcmp(current, "C") != 0) {
        m_savedNumericLocale = current;
        std::setlocale(LC_NUMERIC, "C");
    }
}

CKivoProjectSettings::CKivoProjectSettings(const CKivoProjectSettings& other)
    : m_values(other.m_values), m_arrays(other.m_arrays), m_children(other.m_children)
{
}

CKivoProjectSettings::CKivoProjectSettings(CKivoProjectSettings&& other) noexcept
    : m_values(std::move(other.m_values)), m_arrays(std::move(other.m_arrays)), m_children(std::move(other.m_children)),
      m_savedNumericLocale(std::move(other.m_savedNumericLocale))
{
    other.m_values.clear();
    other.m_arrays.clear();
    other.m_children.clear();
    other.m_savedNumericLocale.clear();
}

CKivoProjectSettings& CKivoProjectSettings::operator=(const CKivoProjectSettings& other)
{
    if (this != &other) {
        // Copy before replacing, so a failed copy leaves this node as it was.
        ValuesMap values(other.m_values);
        ArraysMap arrays(other.m_arrays);
        ChildrenMap children(other.m_children);
        m_values.swap(values);
        m_arrays.swap(arrays);
        m_children.swap(children);
    }
    return *this;
}

CKivoProjectSettings& CKivoProjectSettings::operator=(CKivoProjectSettings&& other) noexcept
{
    if (this != &other) {
        ValuesMap values(std::move(other.m_values));
        ArraysMap arrays(std::move(other.m_arrays));
        ChildrenMap children(std::move(other.m_children));
        other.Clear();
        // Swapping in keeps our old content alive until the end of this call,
        // which matters when other lives inside our own subtree.
        m_values.swap(values);
        m_arrays.swap(arrays);
        m_children.swap(children);
    }
    return *this;
}

CKivoProjectSettings::~CKivoProjectSettings()
{
    if (!m_savedNumericLocale.empty()) {
        std::setlocale(LC_NUMERIC, m_savedNumericLocale.c_str());
    }
}

void CKivoProjectSettings::Clear() noexcept
{
    m_values.clear();
    m_arrays.clear();
    m_children.clear();
}

bool CKivoProjectSettings::Read(WideIStream& stream)
{
    return Read(stream, CallbackPtr());
}

bool CKivoProjectSettings::GetValue(const WideChar* name, WideString& value) const
{
    const auto it = m_values.find(CKivoString(name));
    if (it == m_values.end()) {
        return false;
    }
    value = it->second;
    return true;
}

bool CKivoProjectSettings::GetValue(const WideChar* name, CKivoString& value) const
{
    value.clear();
    const auto it = m_values.find(CKivoString(name));
    if (it == m_values.end()) {
        return false;
    }
    value = CKivoString(it->second);
    return true;
}

bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<WideString>& words) const
{
    const auto it = m_arrays.find(CKivoString(name));
    if (it == m_arrays.end()) {
        return false;
    }
    words.clear();
    words.insert(words.end(), it->second.begin(), it->second.end());
    return true;
}

bool CKivoProjectSettings::GetArray(const WideChar* name, std::vector<CKivoString>& words) const
{
    const auto it = m_arrays.find(CKivoString(name));
    if (it == m_arrays.end()) {
        return false;
    }
    words.clear();
    words.reserve(it->second.size());
    for (const WideString& word : it->second) {
        words.emplace_back(word);
    }
    return true;
}

void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<CKivoString>& words)
{
    std::vector<WideString> list;
    list.reserve(words.size());
    for (const CKivoString& word : words) {
        list.push_back(word.ToWideString());
    }
    m_arrays[CKivoString(name)] = std::move(list);
}

void CKivoProjectSettings::SetArray(const WideChar* name, const std::vector<WideString>& words)
{
    std::vector<WideString>& list = m_arrays[CKivoString(name)];
    list.assign(words.begin(), words.end());
}

void CKivoProjectSettings::SetArray(const WideChar* name, std::vector<WideString>&& words)
{
    std::vector<WideString> taken(std::move(words));
    words.clear();
    m_arrays[CKivoString(name)] = std::move(taken);
}

bool CKivoProjectSettings::TakeArray(const WideChar* name, std::vector<WideString>& words)
{
    const auto it = m_arrays.find(CKivoString(name));
    if (it == m_arrays.end()) {
        return false;
    }
    words = std::move(it->second);
    it->second.clear();
    return true;
}

bool CKivoProjectSettings::GetChild(const WideChar* name, CKivoProjectSettings& child) const
{
    const auto it = m_children.find(CKivoString(name));
    if (it == m_children.end() || it->second.empty()) {
        return false;
    }
    child = it->second.front();
    return true;
}

bool CKivoProjectSettings::GetChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children) const
{
    const auto it = m_children.find(CKivoString(name));
    if (it == m_children.end()) {
        return false;
    }
    children = it->second;
    return true;
}

void CKivoProjectSettings::SetChild(const WideChar* name, const CKivoProjectSettings& child)
{
    std::vector<CKivoProjectSettings>& list = m_children[CKivoString(name)];
    if (list.empty()) {
        list.emplace_back();
    }
    list.front() = child;
}

void CKivoProjectSettings::SetChild(const WideChar* name, CKivoProjectSettings&& child)
{
    std::vector<CKivoProjectSettings>& list = m_children[CKivoString(name)];
    if (list.empty()) {
        list.emplace_back();
    }
    list.front() = std::move(child);
}

void CKivoProjectSettings::SetChildren(const WideChar* name, const std::vector<CKivoProjectSettings>& children)
{
    std::vector<CKivoProjectSettings> copy(children);
    m_children[CKivoString(name)] = std::move(copy);
}

void CKivoProjectSettings::SetChildren(const WideChar* name, std::vector<CKivoProjectSettings>&& children)
{
    std::vector<CKivoProjectSettings> taken(std::move(children));
    children.clear();
    m_children[CKivoString(name)] = std::move(taken);
}

bool CKivoProjectSettings::TakeChild(const WideChar* name, CKivoProjectSettings& child)
{
    const auto it = m_children.find(CKivoString(name));
    if (it == m_children.end() || it->second.empty()) {
        return false;
    }
    child = std::move(it->second.front());
    return true;
}

bool CKivoProjectSettings::TakeChildren(const WideChar* name, std::vector<CKivoProjectSettings>& children)
{
    const auto it = m_children.find(CKivoString(name));
    if (it == m_children.end()) {
        return false;
    }
    children = std::move(it->second);
    it->second.clear();
    return true;
}

bool operator==(const CKivoProjectSettings& a, const CKivoProjectSettings& b)
{
    return a.m_values == b.m_values && a.m_arrays == b.m_arrays && a.m_children == b.m_children;
}
