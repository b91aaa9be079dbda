#include "NodeMapInput.h"

#include "InputFile.h"
#include "JsonInput.h"
#include "ToolError.h"
#include "platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

constexpr std::uint64_t MaxNodeId = std::numeric_limits<std::uint16_t>::max();

std::string OutOfRange(std::string_view key)
{
    return "the node id of " + QuoteForMessage(key) + " is not an integer from 0 to 65535";
}

std::string NullId(std::string_view key)
{
    return "the node id of " + QuoteForMessage(key) + " is null: give the network node (0 to 65535)";
}

// A node-map file's JSON events, read straight into a map of its keys. What
// the JSON document would refuse is refused as it would be: a key twice in
// one object, at any depth, at once; a refused node id after the whole text
// has parsed, the first in key order (as the document's members come).
class NodeMapReader {
public:
    using Json = nlohmann::json;

    explicit NodeMapReader(NativeNodeMap& map) : m_map(map) {}

    bool null() { return Value(Refusal::Null); }
    bool boolean(bool) { return Value(Refusal::OutOfRange); }
    bool number_integer(Json::number_integer_t value)
    {
        // Negative, or -0 (a signed integer 0, and taken).
        return value >= 0 && static_cast<std::uint64_t>(value) <= MaxNodeId ? Id(static_cast<std::uint16_t>(value))
                                                                            : Value(Refusal::OutOfRange);
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return value <= MaxNodeId ? Id(static_cast<std::uint16_t>(value)) : Value(Refusal::OutOfRange);
    }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(Refusal::OutOfRange); }
    bool string(Json::string_t&) { return Value(Refusal::OutOfRange); }
    bool binary(Json::binary_t&) { return Value(Refusal::OutOfRange); } // not in JSON text

    bool start_object(std::size_t) { return Open(true); }
    bool key(Json::string_t& key)
    {
        if (m_open.size() == 1 && m_topIsObject) {
            m_key.assign(key);
            const auto [position, inserted] = m_map.try_emplace(Utf8::Decode(key), std::uint16_t(0));
            if (!inserted) {
                GivenTwice(key);
            }
            m_id = &position->second;
            return true;
        }
        std::set<std::string>& keys = m_open.back();
        if (!keys.insert(key).second) {
            GivenTwice(key);
        }
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        ThrowJsonSyntaxError(error);
    }

    // After the parse: a text that is no object is refused.
    void Finish(const std::string& name) const
    {
        if (!m_topIsObject) {
            throw ToolInputError(name, "the node map must be a JSON object from GUID text to node id");
        }
    }
    // The first key in key order whose id was refused, or nullptr.
    const std::string* RefusedKey() const noexcept { return m_refused ? &m_refused->first : nullptr; }
    [[noreturn]] void ThrowRefusal(const std::string& name) const
    {
        if (m_refused->second == Refusal::Null) {
            throw NullNodeIdError(name, NullId(m_refused->first), m_refused->first);
        }
        throw ToolInputError(name, OutOfRange(m_refused->first));
    }

private:
    enum class Refusal { Null, OutOfRange };

    [[noreturn]] static void GivenTwice(const std::string& key)
    {
        throw ToolInputError("the key " + QuoteForMessage(key) + " is given twice");
    }

    bool InMember() const noexcept { return m_open.size() == 1 && m_topIsObject; }

    bool Id(std::uint16_t id)
    {
        if (InMember()) {
            *m_id = id;
        }
        return true;
    }

    bool Value(Refusal refusal)
    {
        if (InMember() && (!m_refused || m_key < m_refused->first)) {
            m_refused.emplace(m_key, refusal);
        }
        return true;
    }

    bool Open(bool object)
    {
        if (m_open.empty()) {
            m_topIsObject = object;
        } else {
            Value(Refusal::OutOfRange);
        }
        // The keys met so far in each open object, kept only below the top
        // object, whose keys are the map's own.
        m_open.emplace_back();
        return true;
    }

    bool Close()
    {
        m_open.pop_back();
        return true;
    }

    NativeNodeMap& m_map;
    std::vector<std::set<std::string>> m_open;
    bool m_topIsObject = false;
    std::string m_key;             // of the member whose value comes next
    std::uint16_t* m_id = nullptr; // its place in the map
    std::optional<std::pair<std::string, Refusal>> m_refused;
};

} // namespace

std::shared_ptr<const NativeNodeMap> NodeMapBuilder::TakeMap()
{
    auto map = std::make_shared<const NativeNodeMap>(std::move(m_map));
    m_map.clear();
    m_keyOrigins.clear();
    m_origins.clear();
    return map;
}

std::uint32_t NodeMapBuilder::OriginIndex(const std::string& origin)
{
    if (m_origins.empty() || m_origins.back() != origin) {
        m_origins.push_back(origin);
    }
    return static_cast<std::uint32_t>(m_origins.size() - 1);
}

void NodeMapBuilder::AddText(const WideString& text, const std::string& name)
{
    AddJson(JsonParserText(text, JsonSyntax::Relaxed), name);
}

void NodeMapBuilder::AddFile(const std::string& path, const std::string& name, bool fromStandardInput)
{
    // Only a regular file can be read again when its bytes are not plain
    // UTF-8, so that the decoding's own message names what is wrong.
    std::error_code unknown;
    if (!fromStandardInput && std::filesystem::is_regular_file(std::filesystem::u8path(path), unknown)) {
        std::optional<std::string> bytes;
        try {
            bytes = ReadFileBytes(path, name);
        } catch (const ToolInputError&) {
            // Said as the decoding's read says it, below.
        }
        if (bytes && Tessaly::CorvaneUtils::Utf8::IsPlainUtf8(*bytes)) {
            AddJson(JsonParserText(std::move(*bytes), JsonSyntax::Relaxed), name);
            return;
        }
    }
    AddText(ReadInputText(path, name, fromStandardInput), name);
}

void NodeMapBuilder::AddJson(const std::string& json, const std::string& name)
{
    // Into a map of its own, so that a key also given by an earlier source
    // is found after the parse, in key order among the refused ids.
    NativeNodeMap read;
    // Room for a key per colon, so that the map never rehashes: its nodes
    // then stay in the order they were made, which the averaging step's
    // index and the map's release walk through near one another in memory.
    read.reserve(static_cast<std::size_t>(std::count(json.begin(), json.end(), ':')));
    NodeMapReader reader(read);
    try {
        nlohmann::json::sax_parse(json, &reader, nlohmann::json::input_format_t::json, true, true);
    } catch (const ToolInputError& error) {
        throw ToolInputError(name, error.what());
    }
    reader.Finish(name);
    const std::string* refused = reader.RefusedKey();
    const std::uint32_t origin = OriginIndex(name);
    if (m_map.empty()) {
        if (refused != nullptr) {
            reader.ThrowRefusal(name);
        }
        m_map = std::move(read);
        m_bulkOrigin = origin;
        return;
    }
    // Rare (a file after other sources): key by key in the JSON's key order,
    // so that a refused id and a key given before come in that order.
    std::vector<std::pair<std::string, const NativeNodeMap::value_type*>> keys;
    keys.reserve(read.size());
    for (const auto& entry : read) {
        keys.emplace_back(Utf8::EncodeCodePoints(entry.first), &entry);
    }
    std::sort(keys.begin(), keys.end());
    for (const auto& [utf8, entry] : keys) {
        if (refused != nullptr && utf8 == *refused) {
            reader.ThrowRefusal(name);
        }
        Add(entry->first, entry->second, name);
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
            throw NullNodeIdError(origin, NullId(key), key);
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
    const std::uint32_t index = OriginIndex(origin);
    const auto [position, inserted] = m_map.emplace(std::move(key), id);
    if (!inserted) {
        const auto listed = m_keyOrigins.find(position->first);
        const std::string& first = m_origins[listed != m_keyOrigins.end() ? listed->second : m_bulkOrigin];
        const std::string where = first == origin ? "twice in " + origin : "in " + first + " and in " + origin;
        throw ToolInputError(origin, "the node map key " + QuoteForMessage(Utf8::EncodeCodePoints(position->first)) +
                                         " is given " + where);
    }
    try {
        m_keyOrigins.emplace(position->first, index);
    } catch (...) {
        m_map.erase(position);
        throw;
    }
}

} // namespace TandrelTool
