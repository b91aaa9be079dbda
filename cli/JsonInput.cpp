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
    // Each object and array that encloses the parser's position: an
    // object's keys so far and its current key, an array's current index.
    struct Frame {
        bool IsArray = false;
        std::set<std::string> Keys;
        std::string Key;
        std::size_t Index = 0;
    };
    std::vector<Frame> open;
    const auto elementDone = [&open] {
        if (!open.empty() && open.back().IsArray) {
            ++open.back().Index;
        }
    };
    const Json::parser_callback_t onEvent = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            open.emplace_back();
            open.back().IsArray = event == Json::parse_event_t::array_start;
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            open.pop_back();
            elementDone();
            break;
        case Json::parse_event_t::key:
            open.back().Key = parsed.get<std::string>();
            if (!open.back().Keys.insert(open.back().Key).second) {
                std::vector<std::string> location;
                for (std::size_t i = 0; i + 1 < open.size(); ++i) {
                    location.push_back(open[i].IsArray ? std::to_string(open[i].Index) : open[i].Key);
                }
                throw JsonKeyGivenTwice("the key " + QuoteForMessage(open.back().Key) + " is given twice",
                                        std::move(location));
            }
            break;
        case Json::parse_event_t::value:
            elementDone();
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
