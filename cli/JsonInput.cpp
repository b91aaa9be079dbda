#include "JsonInput.h"

#include "ToolError.h"
#include "platform/Utf8.h"

#include <set>
#include <vector>

namespace TandrelTool {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

nlohmann::json ParseJsonText(const WideString& text)
{
    using Json = nlohmann::json;
    // The keys met so far in each object (and an unused set per array) that
    // encloses the parser's position.
    std::vector<std::set<std::string>> openKeys;
    const Json::parser_callback_t onEvent = [&openKeys](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            openKeys.emplace_back();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            openKeys.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!openKeys.back().insert(parsed.get<std::string>()).second) {
                throw ToolInputError("the key " + QuoteForMessage(parsed.get<std::string>()) + " is given twice");
            }
            break;
        case Json::parse_event_t::value:
            break;
        }
        return true;
    };
    try {
        return Json::parse(Utf8::EncodeCodePoints(text), onEvent);
    } catch (const Json::exception& error) {
        // A syntax error, or a number too large for a double (1e999).
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string message = error.what();
        const auto tagEnd = message.find("] ");
        if (message.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos) {
            message.erase(0, tagEnd + 2);
        }
        throw ToolInputError(message);
    }
}

std::string QuoteForMessage(std::string_view utf8)
{
    return nlohmann::json(std::string(utf8)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace TandrelTool
