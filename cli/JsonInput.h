#pragma once

#include "ToolError.h"

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <exception>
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

// A JSON value of the tool's inputs, made by the parser directly: releasing
// it never allocates, so nothing aborts when an exception passes while
// memory is short (a JSON library's document frees nested values through a
// stack it allocates). An object's members are in key order. Arrays and
// objects nested deeper than MaxKeptDepth keep their kind but not their
// content: no input reads that deep, and release stays shallow.
class JsonValue {
public:
    enum class Kind { Null, Boolean, Unsigned, Integer, Float, String, Array, Object };
    struct Member;

    static constexpr std::size_t MaxKeptDepth = 8;

    JsonValue() = default;
    explicit JsonValue(Kind kind) noexcept : m_kind(kind) {}

    Kind GetKind() const noexcept { return m_kind; }
    bool IsNull() const noexcept { return m_kind == Kind::Null; }
    bool IsString() const noexcept { return m_kind == Kind::String; }
    bool IsArray() const noexcept { return m_kind == Kind::Array; }
    bool IsObject() const noexcept { return m_kind == Kind::Object; }
    bool IsNumber() const noexcept
    {
        return m_kind == Kind::Unsigned || m_kind == Kind::Integer || m_kind == Kind::Float;
    }

    // A JSON integer: from 0 up as Unsigned, below 0 as Integer; larger
    // than 64 bits or with a fraction or exponent, Float.
    std::uint64_t UnsignedValue() const noexcept { return m_unsigned; }
    std::int64_t IntegerValue() const noexcept { return m_integer; }
    bool BooleanValue() const noexcept { return m_boolean; }
    // Any number as a double.
    double NumberValue() const noexcept;
    // The text of a string, UTF-8.
    const std::string& Text() const noexcept { return m_text; }
    const std::vector<JsonValue>& Items() const noexcept { return m_items; }
    const std::vector<Member>& Members() const noexcept { return m_members; }
    // The member of an object with this key, or nullptr.
    const JsonValue* Find(std::string_view key) const noexcept;

private:
    friend class JsonBuilder;

    Kind m_kind = Kind::Null;
    bool m_boolean = false;
    std::uint64_t m_unsigned = 0;
    std::int64_t m_integer = 0;
    double m_float = 0.0;
    std::string m_text;
    std::vector<JsonValue> m_items;
    std::vector<Member> m_members;
};

struct JsonValue::Member {
    std::string Key;
    JsonValue Value;
};

// What a JSON input may hold beyond JSON: a node map is written by hand, so
// it may keep `//` and `/* */` comments and a comma before `}` or `]`.
enum class JsonSyntax { Strict, Relaxed };

// Parses a decoded JSON input. A key given twice in one object is an error
// at any depth (the parser alone would keep the last one silently:
// JsonKeyGivenTwice), and so is any syntax error; both throw ToolInputError
// with a one-line message.
JsonValue ParseJsonText(const WideString& text, JsonSyntax syntax = JsonSyntax::Strict);

// The UTF-8 text the JSON parser reads a decoded input from: a relaxed
// input's trailing commas blanked, so that the parser takes it. For a
// caller with its own handler of the parser's events.
std::string JsonParserText(const WideString& text, JsonSyntax syntax);
// The same of an input's bytes that are already that UTF-8 (see
// Utf8::IsPlainUtf8).
std::string JsonParserText(std::string utf8, JsonSyntax syntax);
// The parser's error as ToolInputError, one line without the library's tag.
[[noreturn]] void ThrowJsonSyntaxError(const std::exception& error);

// A text as it is quoted in messages: JSON string syntax, so that quotes and
// control characters cannot break the message's single line.
std::string QuoteForMessage(std::string_view utf8);

} // namespace TandrelTool
