#include "JsonInput.h"

#include "ToolError.h"
#include "platform/MessageQuote.h"
#include "platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <utility>

namespace TandrelTool {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

// The parser's events, made into JsonValues as they come. Every object that
// encloses the parser's position keeps the keys met so far, whether or not
// its content is kept.
class JsonBuilder {
public:
    using Json = nlohmann::json;

    // Like the other callbacks, returns true so that the parser goes on; stopping is done by
    // throwing.
    bool null() { return Add(JsonValue(JsonValue::Kind::Null)); }
    bool boolean(bool value)
    {
        JsonValue added(JsonValue::Kind::Boolean);
        added.m_boolean = value;
        return Add(std::move(added));
    }
    bool number_integer(Json::number_integer_t value)
    {
        JsonValue added(JsonValue::Kind::Integer);
        added.m_integer = value;
        return Add(std::move(added));
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        JsonValue added(JsonValue::Kind::Unsigned);
        added.m_unsigned = value;
        return Add(std::move(added));
    }
    // The second argument is the number as it was spelt; it is dropped, so 1.10 and 1.1 give the
    // same value.
    bool number_float(Json::number_float_t value, const Json::string_t&)
    {
        JsonValue added(JsonValue::Kind::Float);
        added.m_float = value;
        return Add(std::move(added));
    }
    // The parser passes its own buffer by non-const reference, so the text can be moved out and
    // not copied.
    bool string(Json::string_t& value)
    {
        JsonValue added(JsonValue::Kind::String);
        added.m_text = std::move(value);
        return Add(std::move(added));
    }
    bool binary(Json::binary_t&) { return Add(JsonValue(JsonValue::Kind::Null)); } // not in JSON text

    bool start_object(std::size_t) { return Open(JsonValue::Kind::Object); }
    bool key(Json::string_t& key)
    {
        Level& level = m_open.back();
        level.Key = std::move(key);
        if (!level.Keys.insert(level.Key).second) {
            std::vector<std::string> location;
            // The innermost level is the object with the repeated key, so it adds no step of its
            // own. An array's Count is the index of its open item, because Add counts a value once
            // it is complete: with one item finished, the open one is 1.
            for (std::size_t i = 0; i + 1 < m_open.size(); ++i) {
                location.push_back(m_open[i].Value.IsArray() ? std::to_string(m_open[i].Count) : m_open[i].Key);
            }
            throw JsonKeyGivenTwice("the key " + QuoteForMessage(level.Key) + " is given twice", std::move(location));
        }
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(JsonValue::Kind::Array); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        ThrowJsonSyntaxError(error);
    }

    // Moves the value out, so it is to be called once, after the parse.
    JsonValue Result() { return std::move(m_result); }

private:
    struct Level {
        JsonValue Value;
        bool Kept = true;
        std::string Key;       // of the member whose value comes next
        std::size_t Count = 0; // values so far, kept or not
        std::set<std::string> Keys;
    };

    bool Open(JsonValue::Kind kind)
    {
        // The size is taken before the push: the outermost container sees 0 and the eighth sees 7,
        // so both keep their content. The ninth sees 8; it still appears in its parent, but empty.
        const bool kept = m_open.size() < JsonValue::MaxKeptDepth;
        m_open.push_back(Level{JsonValue(kind), kept, {}, 0, {}});
        return true;
    }

    // The level is popped before Add runs, since Add stores into whatever level is last. For an
    // array the sort has nothing to do.
    bool Close()
    {
        JsonValue closed = std::move(m_open.back().Value);
        m_open.pop_back();
        auto& members = closed.m_members;
        std::sort(members.begin(), members.end(),
                  [](const JsonValue::Member& a, const JsonValue::Member& b) { return a.Key < b.Key; });
        return Add(std::move(closed));
    }

    bool Add(JsonValue value)
    {
        if (m_open.empty()) {
            m_result = std::move(value);
            return true;
        }
        Level& level = m_open.back();
        // Counted even when the value is dropped, or the indexes in an error's location would be
        // wrong below the kept depth.
        ++level.Count;
        if (!level.Kept) {
            return true;
        }
        if (level.Value.IsArray()) {
            level.Value.m_items.push_back(std::move(value));
        } else {
            // The key can be moved away because Keys holds its own copy for finding repeats.
            level.Value.m_members.push_back(JsonValue::Member{std::move(level.Key), std::move(value)});
        }
        return true;
    }

    std::vector<Level> m_open;
    JsonValue m_result;
};

namespace {

// The parser takes comments but no comma before a closing bracket: such a
// comma becomes a space, so that positions in its messages stay right.
void BlankTrailingCommas(std::string& text)
{
    std::size_t pendingComma = std::string::npos;
    char previous = '\0'; // the last character outside strings, comments and blanks
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Steps over the character after a backslash, so that an escaped quote does not
                // end the string. An unclosed string runs to the end of the text and is left for
                // the parser to report.
                i += text[i] == '\\' ? 1 : 0;
            }
            pendingComma = std::string::npos;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = std::min(text.find('\n', i), text.size());
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            // Stops on the comment's closing slash; the loop's own step then moves past it.
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == ',') {
            // Only a comma after a value: "{,}" and "[1,,]" stay errors.
            pendingComma =
                previous != '{' && previous != '[' && previous != ',' && previous != ':' ? i : std::string::npos;
        } else if ((c == '}' || c == ']') && pendingComma != std::string::npos) {
            text[pendingComma] = ' ';
            pendingComma = std::string::npos;
        } else if (!blank) {
            pendingComma = std::string::npos;
        }
        // A comment leaves `c` as a slash, so it does not hide the value before it from a
        // following comma.
        if (!blank && c != '/') {
            previous = c;
        }
    }
}

// Whether BlankTrailingCommas could change the text: only a comma that
// blanks and a closing bracket follow, or a comment, can make it. A node
// map has neither, and this look is a few searches rather than a walk.
bool MayHaveTrailingComma(const std::string& text)
{
    if (text.find('/') != std::string::npos) {
        return true;
    }
    for (std::size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', comma + 1)) {
        const std::size_t next = text.find_first_not_of(" \t\n\r", comma + 1);
        if (next != std::string::npos && (text[next] == '}' || text[next] == ']')) {
            return true;
        }
    }
    return false;
}

} // namespace

// A value that is not a number gives 0.0 through the default case, so callers test IsNumber first.
// Integers beyond 2^53 may be rounded.
double JsonValue::NumberValue() const noexcept
{
    switch (m_kind) {
    case Kind::Unsigned:
        return static_cast<double>(m_unsigned);
    case Kind::Integer:
        return static_cast<double>(m_integer);
    default:
        return m_float;
    }
}

// lower_bound gives the first member not less than the key, which may be a different one, hence
// the second comparison. Any other kind has no members and gives nullptr. The pointer is into this
// value and lasts no longer than it.
const JsonValue* JsonValue::Find(std::string_view key) const noexcept
{
    const auto found = std::lower_bound(m_members.begin(), m_members.end(), key,
                                        [](const Member& member, std::string_view k) { return member.Key < k; });
    return found != m_members.end() && found->Key == key ? &found->Value : nullptr;
}

std::string JsonParserText(const WideString& text, JsonSyntax syntax)
{
    return JsonParserText(Utf8::EncodeCodePoints(text), syntax);
}

std::string JsonParserText(std::string utf8, JsonSyntax syntax)
{
    if (syntax == JsonSyntax::Relaxed && MayHaveTrailingComma(utf8)) {
        BlankTrailingCommas(utf8);
    }
    return utf8;
}

void ThrowJsonSyntaxError(const std::exception& error)
{
    // A syntax error, or a number too large for a double (1e999). Drop the
    // library's "[json.exception.parse_error.101] " tag.
    std::string message = error.what();
    const auto tagEnd = message.find("] ");
    // rfind from position 0 tests the start of the message; a message without the tag is passed on
    // whole.
    if (message.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos) {
        message.erase(0, tagEnd + 2);
    }
    throw ToolInputError(message);
}

JsonValue ParseJsonText(const WideString& text, JsonSyntax syntax)
{
    JsonBuilder builder;
    // The first flag makes anything after the value an error, the second lets the parser skip
    // comments. The result is not looked at, since the builder throws on failure.
    nlohmann::json::sax_parse(JsonParserText(text, syntax), &builder, nlohmann::json::input_format_t::json, true,
                              syntax == JsonSyntax::Relaxed);
    return builder.Result();
}

std::string QuoteForMessage(std::string_view utf8)
{
    return Tessaly::CorvaneUtils::MessageQuote::QuotedUtf8(utf8);
}

} // namespace TandrelTool
