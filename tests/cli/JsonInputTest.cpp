#include "JsonInput.h"
#include "ToolError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iterator>
#include <random>
#include <string>

using TandrelTool::ParseJsonText;
using TandrelTool::ToolInputError;

namespace {

TEST(JsonInputTest, AKeyTwiceInAnyObjectIsRefused)
{
    // The same key in sibling objects is fine; twice in one object is not,
    // however deep it sits.
    EXPECT_NO_THROW(ParseJsonText(TANDREL_TEXT(R"({"a": {"k": 1}, "b": [{"k": 1}, {"k": 2}]})")));
    // Equal values do not excuse the repetition: both members are "k": 1 and the text is still
    // refused.
    EXPECT_THROW(ParseJsonText(TANDREL_TEXT(R"({"a": [{"x": {"k": 1, "k": 1}}]})")), ToolInputError);
    // The two keys need not be neighbours; another member stands between them.
    EXPECT_THROW(ParseJsonText(TANDREL_TEXT(R"({"a": 1, "b": {}, "a": 2})")), ToolInputError);
}

TEST(JsonInputTest, TextThatIsNoJsonIsAnInputError)
{
    // 1e999 overflows a double: the parser reports it apart from syntax errors.
    for (const WideChar* text :
         {TANDREL_TEXT(""), TANDREL_TEXT("{"), TANDREL_TEXT("{\"a\": 1} x"), TANDREL_TEXT("{\"\\ud800\": 1}"),
          TANDREL_TEXT("\u00E9"), TANDREL_TEXT("{\"g\": 1e999}")}) {
        // Each failure must surface as the tool's own error type, whether it comes from the
        // syntax, a number's range or a broken character.
        EXPECT_THROW(ParseJsonText(text), ToolInputError);
    }
    // An unpaired surrogate in the decoded text cannot pass as UTF-8.
    EXPECT_THROW(ParseJsonText(WideString{u'"', 0xDC00, u'"'}), ToolInputError);
}

TEST(JsonInputTest, RelaxedSyntaxTakesCommentsAndATrailingCommaOnly)
{
    using TandrelTool::JsonSyntax;
    struct Case {
        const WideChar* Text;
        bool Relaxed; // taken relaxed; strict refuses every one of these
    };
    const Case cases[] = {
        {TANDREL_TEXT("{\"a\": 1, // one\n \"b\": 2 /* two, } */,\n}"), true},
        {TANDREL_TEXT("{\"a\": [1, 2,], \"b\": {\"c\": 3,},}"), true},
        {TANDREL_TEXT("{\"a\": 1 , /* x */ }"), true},
        // Without a comment: blanks of each kind between comma and bracket.
        {TANDREL_TEXT("{\"a\": [1 , \r\n\t]}"), true},
        {TANDREL_TEXT("{\"\u00E9\": 1,\n}"), true},
        // A comma inside a string is text, and no comma stands for a value.
        {TANDREL_TEXT("{\"a,\": \"}\" ,, }"), false},
        {TANDREL_TEXT("{,}"), false},
        {TANDREL_TEXT("[1,,]"), false},
        {TANDREL_TEXT("{\"a\":,}"), false},
        {TANDREL_TEXT("{\"a\": 1 /* open"), false},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(ParseJsonText(c.Text), ToolInputError);
        if (c.Relaxed) {
            EXPECT_NO_THROW(ParseJsonText(c.Text, JsonSyntax::Relaxed));
        } else {
            EXPECT_THROW(ParseJsonText(c.Text, JsonSyntax::Relaxed), ToolInputError);
        }
    }
    const TandrelTool::JsonValue value =
        ParseJsonText(TANDREL_TEXT("{\"k//\": \"/*v*/\", // c\n}"), JsonSyntax::Relaxed);
    ASSERT_NE(nullptr, value.Find("k//"));
    EXPECT_EQ("/*v*/", value.Find("k//")->Text());
}

TEST(JsonInputTest, ValuesKeepTheirKindAndObjectsTheirMembersInKeyOrder)
{
    using Kind = TandrelTool::JsonValue::Kind;
    const TandrelTool::JsonValue value = ParseJsonText(
        TANDREL_TEXT(R"({"b": [null, true, 7, -7, 7.5, 1e3, 99999999999999999999], "a": "t\u00e9xt", "c": {}})"));
    ASSERT_TRUE(value.IsObject());
    ASSERT_EQ(3u, value.Members().size());
    // The text gives "b" first; the members are sorted by key, so "a" comes at index 0.
    EXPECT_EQ("a", value.Members()[0].Key);
    EXPECT_EQ("b", value.Members()[1].Key);
    EXPECT_EQ("t\xC3\xA9xt", value.Find("a")->Text());
    EXPECT_TRUE(value.Find("c")->IsObject());
    EXPECT_EQ(nullptr, value.Find("d"));
    const auto& items = value.Find("b")->Items();
    // The spelling decides the kind: 7 is unsigned, -7 a signed integer, and 1e3 a float although
    // it is whole. 99999999999999999999 is above 18446744073709551615, the largest 64-bit unsigned
    // value, and so falls back to a float.
    const Kind kinds[] = {Kind::Null,  Kind::Boolean, Kind::Unsigned, Kind::Integer,
                          Kind::Float, Kind::Float,   Kind::Float};
    ASSERT_EQ(std::size(kinds), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(kinds[i], items[i].GetKind()) << i;
    }
    EXPECT_EQ(7u, items[2].UnsignedValue());
    EXPECT_EQ(-7, items[3].IntegerValue());
    // A whole number can be read as a double as well.
    EXPECT_EQ(-7.0, items[3].NumberValue());
    EXPECT_EQ(1000.0, items[5].NumberValue());
}

TEST(JsonInputTest, DeepNestingKeepsOnlyItsKindBelowTheKeptDepth)
{
    // Deeper than any input reads: parsed (a key twice still counts) and
    // released without recursion.
    const std::size_t depth = 100000;
    WideString deep(depth, u'[');
    deep += WideString(depth, u']');
    const TandrelTool::JsonValue value = ParseJsonText(deep);
    const TandrelTool::JsonValue* level = &value;
    // Goes down one array per step while the items are kept. After MaxKeptDepth steps the level
    // still says it is an array but holds no items, though the text nests further.
    for (std::size_t i = 0; i < TandrelTool::JsonValue::MaxKeptDepth; ++i) {
        ASSERT_TRUE(level->IsArray());
        ASSERT_EQ(1u, level->Items().size()) << i;
        level = &level->Items()[0];
    }
    EXPECT_TRUE(level->IsArray());
    EXPECT_TRUE(level->Items().empty());
    EXPECT_THROW(ParseJsonText(TANDREL_TEXT(R"([[[[[[[[[[[[{"k": 1, "k": 2}]]]]]]]]]]]])")), ToolInputError);
}

TEST(JsonInputTest, MessagesQuoteLikeJson)
{
    EXPECT_EQ("\"a\\\"b\\n\"", TandrelTool::QuoteForMessage("a\"b\n"));
}

// The quoting is JSON string syntax exactly as a JSON library writes it,
// bytes that are no UTF-8 included: compared with nlohmann-json's own.
TEST(JsonInputTest, MessagesQuoteAsJsonWritesAString)
{
    // No indent, characters outside ASCII left as UTF-8, and invalid bytes replaced by U+FFFD; the
    // library's default handler would throw on them.
    const auto json = [](const std::string& utf8) {
        return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // Besides valid text there are sequences cut short, stray continuation bytes, overlong forms
    // such as C0 AF, encoded surrogates and F4 90 80 80, which lies above U+10FFFF.
    for (const char* text : {"", "plain", "\\ \" \b\f\n\r\t \x01\x1f\x7f", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                             "\xC3", "\xC3(", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\xBD\xED\xB8\x80",
                             "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xF0\x9F\x98(", "\xFF\xFE"}) {
        EXPECT_EQ(TandrelTool::QuoteForMessage(text), json(text)) << json(text);
    }
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(19);
    const std::string pieces[] = {"a",    "\"",   "\\",   "\n",   "\x01", "\x7f", "\xC3", "\xA9", "\x80",
                                  "\xBF", "\xE0", "\xED", "\xA0", "\xF0", "\xF4", "\x90", "\x8F", "\xFF"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Joins 0 to 11 pieces. Single lead and continuation bytes meet by chance, which yields
        // both valid sequences such as C3 A9 and broken ones.
        for (std::size_t n = random() % 12; n > 0; --n) {
            text += pieces[random() % std::size(pieces)];
        }
        ASSERT_EQ(TandrelTool::QuoteForMessage(text), json(text)) << json(text);
    }
}

} // namespace
