#pragma once

#include <tandrelxml/platform/WideString.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace TandrelTool {

// Parses a decoded JSON input. A key given twice in one object is an error
// (the parser alone would keep the last one silently), and so is any syntax
// error; both throw ToolInputError with a one-line message.
nlohmann::json ParseJsonText(const WideString& text);

// A text as it is quoted in messages: JSON string syntax, so that quotes and
// control characters cannot break the message's single line.
std::string QuoteForMessage(std::string_view utf8);

} // namespace TandrelTool
