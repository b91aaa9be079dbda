#pragma once

#include "ToolError.h"

#include <tandrelxml/platform/WideString.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TandrelTool {

// A key given twice in one object of a JSON input.
class JsonKeyGivenTwice : public ToolInputError {
public:
    JsonKeyGivenTwice(const std::string& message, std::vector<std::string> location)
        : ToolInputError(message), m_location(std::move(location))
    {
    }

    // The keys and array indexes (from 0) that lead from the document to
    // the object, so that a caller can say which part of its input it is.
    const std::vector<std::string>& Location() const noexcept { return m_location; }

private:
    std::vector<std::string> m_location;
};

// Parses a decoded JSON input. A key given twice in one object is an error
// (the parser alone would keep the last one silently: JsonKeyGivenTwice),
// and so is any syntax error; both throw ToolInputError with a one-line
// message.
nlohmann::json ParseJsonText(const WideString& text);

// A text as it is quoted in messages: JSON string syntax, so that quotes and
// control characters cannot break the message's single line.
std::string QuoteForMessage(std::string_view utf8);

} // namespace TandrelTool
