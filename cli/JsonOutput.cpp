/*
 * Writes JSON text piece by piece onto the end of a string. Each value method of JsonMembers first
 * calls Key, which adds the separator and the name and returns the string, then appends its value
 * there. The methods here write no braces around the members. Text goes through AppendJsonString,
 * which copies ordinary runs as UTF-8 and escapes the rest.
 */
#include "JsonOutput.h"

#include "GoalsOutput.h"
#include "platform/Utf8.h"

#include <cmath>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

bool IsHighSurrogate(WideChar unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(WideChar unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendEscape(std::string& json, unsigned unit)
{
    static const char HexDigits[] = "0123456789abcdef";
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        json.push_back(HexDigits[(unit >> static_cast<unsigned>(shift)) & 0xFu]);
    }
}

} // namespace

// `runStart` marks the first unit not yet written. For a"b the quote at 1 flushes a, is escaped
// and sets runStart to 2; the last flush writes b.
void AppendJsonString(std::string& json, const WideString& text)
{
    json.push_back('"');
    std::size_t runStart = 0;
    // Runs of ordinary units go through EncodeCodePoints (pairs become four
    // bytes); quotes, backslashes, controls and unpaired surrogates are
    // escaped one by one.
    auto flush = [&](std::size_t end) {
        if (end > runStart) {
            json += Utf8::EncodeCodePoints(text.substr(runStart, end - runStart));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const WideChar unit = text[i];
        // Both halves stay in the run and are stepped over together; otherwise the low half would
        // be taken for an unpaired one.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        const bool unpaired = IsHighSurrogate(unit) || IsLowSurrogate(unit);
        if (unit >= 0x20 && unit != u'"' && unit != u'\\' && !unpaired) {
            continue;
        }
        flush(i);
        runStart = i + 1;
        switch (unit) {
        case u'"':
            json += "\\\"";
            break;
        case u'\\':
            json += "\\\\";
            break;
        case u'\n':
            json += "\\n";
            break;
        case u'\r':
            json += "\\r";
            break;
        case u'\t':
            json += "\\t";
            break;
        default:
            AppendEscape(json, unit);
        }
    }
    flush(text.size());
    json.push_back('"');
}

void AppendJsonNumber(std::string& json, double value)
{
    if (std::isfinite(value)) {
        json += FormatShortest(value);
    } else {
        // JSON has no NaN or infinity, so these are written as strings and a reader must expect
        // either kind.
        json += '"' + FormatShortest(value) + '"';
    }
}

JsonMembers& JsonMembers::Text(const char* key, const WideString& text)
{
    AppendJsonString(Key(key), text);
    return *this;
}

// No text gives null, while an empty text gives "", so a reader can tell them apart.
JsonMembers& JsonMembers::Text(const char* key, const std::optional<WideString>& text)
{
    if (text) {
        return Text(key, *text);
    }
    Key(key) += "null";
    return *this;
}

// The id is copied without escaping, so it must hold no quotes, backslashes or control characters.
JsonMembers& JsonMembers::Id(const char* key, const char* id)
{
    std::string& json = Key(key);
    json += '"';
    json += id;
    json += '"';
    return *this;
}

JsonMembers& JsonMembers::Integer(const char* key, std::optional<long long> value)
{
    Key(key) += value ? std::to_string(*value) : "null";
    return *this;
}

JsonMembers& JsonMembers::Number(const char* key, double value)
{
    AppendJsonNumber(Key(key), value);
    return *this;
}

JsonMembers& JsonMembers::Boolean(const char* key, bool value)
{
    Key(key) += value ? "true" : "false";
    return *this;
}

// Leaves the text just after the colon, so exactly one value must be appended before the next
// call. The key is not escaped either.
std::string& JsonMembers::Key(const char* key)
{
    if (!m_first) {
        m_json += ", ";
    }
    m_first = false;
    m_json += '"';
    m_json += key;
    m_json += "\": ";
    return m_json;
}

} // namespace TandrelTool
