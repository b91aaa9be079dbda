#pragma once

#include <tandrelxml/platform/WideString.h>

#include <optional>
#include <string>

namespace TandrelTool {

// A document's text as a JSON string: code points in UTF-8, quotes,
// backslashes and controls escaped; an unpaired surrogate is kept as a
// \uXXXX escape rather than lost.
void AppendJsonString(std::string& json, const WideString& text);

// A number as JSON has it, in the shortest form that reads back to the same
// double; JSON has no NaN or infinity, so those are the strings "nan", "inf"
// and "-inf".
void AppendJsonNumber(std::string& json, double value);

// The members of one JSON object, in order, each after the separator of the
// member before it; the braces are the caller's.
class JsonMembers {
public:
    explicit JsonMembers(std::string& json) noexcept : m_json(json) {}

    JsonMembers& Text(const char* key, const WideString& text);
    // null when there is none.
    JsonMembers& Text(const char* key, const std::optional<WideString>& text);
    // An ASCII id of ours ("error", "written") as a string.
    JsonMembers& Id(const char* key, const char* id);
    JsonMembers& Integer(const char* key, std::optional<long long> value);
    JsonMembers& Number(const char* key, double value);
    JsonMembers& Boolean(const char* key, bool value);
    // The key alone: the caller appends the value (an array, an object).
    std::string& Key(const char* key);

private:
    std::string& m_json;
    bool m_first = true;
};

} // namespace TandrelTool
