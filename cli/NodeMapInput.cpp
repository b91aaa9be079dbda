#include "NodeMapInput.h"

#include "JsonInput.h"
#include "ToolError.h"
#include "platform/Utf8.h"

#include <limits>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

constexpr std::uint64_t MaxNodeId = std::numeric_limits<std::uint16_t>::max();

std::string OutOfRange(std::string_view key)
{
    return "the node id of " + QuoteForMessage(key) + " is not an integer from 0 to 65535";
}

} // namespace

JsonValue ParseNodeMapText(const WideString& text, const std::string& name)
{
    try {
        return ParseJsonText(text, JsonSyntax::Relaxed);
    } catch (const ToolInputError& error) {
        throw ToolInputError(name, error.what());
    }
}

void NodeMapBuilder::AddOption(std::string_view option)
{
    const std::string subject = "--node " + std::string(option);
    const auto equals = option.rfind('=');
    if (equals == std::string_view::npos) {
        throw ToolInputError(subject, "expected GUID=ID");
    }
    const std::string_view key = option.substr(0, equals);
    const std::string_view digits = option.substr(equals + 1);
    // Digits only: no sign, no blanks, no fraction.
    std::uint64_t id = 0;
    bool valid = !digits.empty() && digits.size() <= 5;
    for (const char c : digits) {
        valid = valid && c >= '0' && c <= '9';
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!valid || id > MaxNodeId) {
        throw ToolInputError(subject, OutOfRange(key));
    }
    WideString wideKey;
    try {
        wideKey = Utf8::Decode(key);
    } catch (const Utf8::DecodeError& error) {
        throw ToolInputError(subject, std::string("the GUID text is not UTF-8: ") + error.what());
    }
    Add(std::move(wideKey), static_cast<std::uint16_t>(id), "--node");
}

void NodeMapBuilder::AddObject(const JsonValue& object, const std::string& origin)
{
    if (!object.IsObject()) {
        throw ToolInputError(origin, "the node map must be a JSON object from GUID text to node id");
    }
    for (const auto& [key, value] : object.Members()) {
        if (value.IsNull()) {
            // A template from `bcs --template` not filled in yet.
            throw NullNodeIdError(
                origin, "the node id of " + QuoteForMessage(key) + " is null: give the network node (0 to 65535)", key);
        }
        // Integers only: 5.0 and "5" are refused like 70000 and -1 (-0 is a
        // signed integer 0, and taken).
        const bool inRange = (value.GetKind() == JsonValue::Kind::Unsigned && value.UnsignedValue() <= MaxNodeId) ||
                             (value.GetKind() == JsonValue::Kind::Integer && value.IntegerValue() >= 0 &&
                              value.IntegerValue() <= static_cast<std::int64_t>(MaxNodeId));
        if (!inRange) {
            throw ToolInputError(origin, OutOfRange(key));
        }
        // The parser gave valid UTF-8, so this cannot fail.
        const auto id = value.GetKind() == JsonValue::Kind::Unsigned ? value.UnsignedValue()
                                                                     : static_cast<std::uint64_t>(value.IntegerValue());
        Add(Utf8::Decode(key), static_cast<std::uint16_t>(id), origin);
    }
}

void NodeMapBuilder::Add(WideString key, std::uint16_t id, const std::string& origin)
{
    if (m_origins.empty() || m_origins.back() != origin) {
        m_origins.push_back(origin);
    }
    const auto [position, inserted] = m_map.emplace(std::move(key), id);
    if (!inserted) {
        const std::string& first = m_origins[m_keyOrigins.at(position->first)];
        const std::string where = first == origin ? "twice in " + origin : "in " + first + " and in " + origin;
        throw ToolInputError(origin, "the node map key " + QuoteForMessage(Utf8::EncodeCodePoints(position->first)) +
                                         " is given " + where);
    }
    try {
        m_keyOrigins.emplace(position->first, static_cast<std::uint32_t>(m_origins.size() - 1));
    } catch (...) {
        m_map.erase(position);
        throw;
    }
}

} // namespace TandrelTool
