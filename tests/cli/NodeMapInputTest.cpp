/*
 * Holds NodeMapBuilder to the same rules whichever way a node map comes in: as a parsed JSON
 * value, as decoded text, as a file's bytes or as a KEY=ID option. The helpers turn an outcome
 * into a string, a message or the map's entries, so that two ways in can be compared directly. One
 * builder can take several sources, but a key may be given only once among them, and a refusal
 * names the key and, for a clash, both sources.
 */
#include "NodeMapInput.h"
#include "InputFile.h"
#include "JsonInput.h"
#include "ToolError.h"
#include "platform/Utf8.h"
#include "support/TempFolder.h"
#include <tandrelxml/api/HostInterfaces.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using TandrelTool::NodeMapBuilder;
using TandrelTool::ParseJsonText;
using TandrelTool::ToolInputError;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

namespace {

// The message a node-map JSON text gives as a JSON value (as a job holds
// it), or "" when it is accepted.
std::string ObjectError(const std::string& json)
{
    try {
        NodeMapBuilder builder;
        // Parsed with the default strict syntax, so a trailing comma is refused here although
        // AddText takes it.
        builder.AddObject(ParseJsonText(Utf8::Decode(json)), "map.json");
        return "";
    } catch (const ToolInputError& error) {
        return error.what();
    }
}

// The message the same text gives read as a node-map file, or "".
std::string TextError(const std::string& json, const std::string& option = "")
{
    try {
        NodeMapBuilder builder;
        // The option goes in before the text, which makes --node the earlier source in a message
        // about a key given in both.
        if (!option.empty()) {
            builder.AddOption(option);
        }
        builder.AddText(Utf8::Decode(json), "map.json");
        return "";
    } catch (const ToolInputError& error) {
        return error.what();
    }
}

// The message of a node-map JSON text, which a file read straight into the
// map must give as the JSON value gives it (a file's errors begin with its
// name, as the JSON value's do with its origin).
std::string JsonError(const std::string& json)
{
    const std::string message = ObjectError(json);
    // A difference between the two ways is reported here with the text that caused it, and the
    // caller still gets the JSON value's message to check. This suits only texts that strict and
    // relaxed syntax treat alike.
    EXPECT_EQ(message, TextError(json)) << json;
    return message;
}

// The message one option gives to an empty builder, or "" when it is accepted.
std::string OptionError(const std::string& option)
{
    try {
        NodeMapBuilder builder;
        builder.AddOption(option);
        return "";
    } catch (const ToolInputError& error) {
        return error.what();
    }
}

TEST(NodeMapInputTest, AcceptsIntegersFrom0To65535UnderTheExactText)
{
    NodeMapBuilder builder;
    // Keys are kept as written: "{A-1}" and "a-1" differ in braces and case and stay two entries,
    // and the empty key is a key too. The id -0 counts as 0.
    builder.AddObject(ParseJsonText(TANDREL_TEXT("{\"{A-1}\": 0, \"a-1\": 65535, \"\": 7, \"z\": -0}")), "map.json");
    // The last "=" parts key from id, so this gives the key "g=1" the id 42.
    builder.AddOption("g=1=42");
    const Tessaly::CorvaneUtils::NodeDictionary expected{{TANDREL_TEXT(""), 7},
                                                         {TANDREL_TEXT("a-1"), 65535},
                                                         {TANDREL_TEXT("g=1"), 42},
                                                         {TANDREL_TEXT("z"), 0},
                                                         {TANDREL_TEXT("{A-1}"), 0}};
    EXPECT_EQ(expected, Tessaly::CorvaneUtils::NodeDictionary(builder.Map().begin(), builder.Map().end()));
}

TEST(NodeMapInputTest, RefusedValuesNameTheKey)
{
    // One message covers a wrong kind and a wrong range. 5.0 and 1e3 are whole numbers but JSON
    // floats, so they are refused like 65536; only null has a message of its own.
    const std::string outOfRange = "the node id of \"g\" is not an integer from 0 to 65535";
    const struct {
        const char* Json;
        std::string Message;
    } cases[] = {
        {R"({"g": 65536})", outOfRange},
        {R"({"g": -1})", outOfRange},
        {R"({"g": 5.0})", outOfRange},
        {R"({"g": 1e3})", outOfRange},
        {R"({"g": "5"})", outOfRange},
        {R"({"g": null})", "the node id of \"g\" is null: give the network node (0 to 65535)"},
        {R"({"g": true})", outOfRange},
        {R"({"g": [5]})", outOfRange},
        {R"({"g": 99999999999999999999999})", outOfRange},
        {R"({"g": 1, "g": 2})", "the key \"g\" is given twice"},
        {R"({"h": 1, "g\n": 2, "g\n": 3})", "the key \"g\\n\" is given twice"},
        {R"([1, 2])", "the node map must be a JSON object from GUID text to node id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        // JsonError sends the text both ways, so each row checks the JSON value and the file text
        // at once.
        EXPECT_EQ(c.Message, JsonError(c.Json));
    }
}

TEST(NodeMapInputTest, AFileSaysTheFirstRefusalInKeyOrderAfterItsSyntax)
{
    // In the second row "a" is accepted, and "a0" sorts before "b", so the null is reported and
    // not the -1 that stands first in the text.
    const struct {
        const char* Json;
        std::string Message;
    } cases[] = {
        // The JSON's members come in key order, whatever the text's order.
        {R"({"b": null, "a": -1})", "the node id of \"a\" is not an integer from 0 to 65535"},
        {R"({"b": -1, "a": 1, "a0": null})", "the node id of \"a0\" is null: give the network node (0 to 65535)"},
        // A key twice comes as the parser meets it, before any refusal.
        {R"({"a": null, "b": 1, "b": 2})", "the key \"b\" is given twice"},
        {R"({"a": {"x": 1, "x": 2}})", "the key \"x\" is given twice"},
        {R"([{"x": 1, "x": 2}])", "the key \"x\" is given twice"},
        {R"({"a": {"x": 1}, "b": 1})", "the node id of \"a\" is not an integer from 0 to 65535"},
        {R"("map")", "the node map must be a JSON object from GUID text to node id"},
        {R"({"a": null, "b": 1)", "parse error at line 1, column 19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        // Only the beginning is compared: rfind from position 0 gives 0 just when the message
        // starts with the expected text, as a parse error may go on after its column. The unclosed
        // object is 18 characters long, so its error is at column 19, where the text ends.
        EXPECT_EQ(0u, JsonError(c.Json).rfind(c.Message, 0)) << JsonError(c.Json);
    }
    // Against an earlier source, in key order among the refused ids.
    EXPECT_EQ("the node map key \"b\" is given in --node and in map.json", TextError(R"({"c": null, "b": 1})", "b=1"));
    // A clash with an earlier source and a refused id rank by key alone: above, the clash on "b"
    // comes before the null of "c", and here the null of "a" comes before the clash on "b".
    EXPECT_EQ("the node id of \"a\" is null: give the network node (0 to 65535)",
              TextError(R"({"a": null, "b": 1})", "b=1"));
}

TEST(NodeMapInputTest, AFileReadsIntoTheMapAsItsJsonValueDoes)
{
    // The comment and the trailing comma make this text relaxed syntax, which AddText takes
    // without being told; the JSON value has to ask for it.
    const WideString text =
        TANDREL_TEXT("{\"{A-1}\": 0, /* hand-written */ \"a-1\": 65535, \"\u00e9\": 7, \"z\": -0,}");
    NodeMapBuilder fromText;
    fromText.AddText(text, "map.json");
    NodeMapBuilder fromValue;
    fromValue.AddObject(ParseJsonText(text, TandrelTool::JsonSyntax::Relaxed), "map.json");
    EXPECT_EQ(fromValue.Map(), fromText.Map());
    // The count keeps two maps that lack the same entry from passing as equal.
    EXPECT_EQ(4u, fromText.Map().size());
    // A key of the file given again names the file.
    try {
        fromText.AddOption("z=3");
        // Reached only if the option was accepted; otherwise the exception has already left the
        // block.
        FAIL() << "accepted";
    } catch (const ToolInputError& error) {
        EXPECT_STREQ("the node map key \"z\" is given in map.json and in --node", error.what());
    }
}

TEST(NodeMapInputTest, SyntaxErrorsAreOneLineWithTheirPosition)
{
    // A trailing comma is an error in strict JSON only.
    for (const std::string& message : {ObjectError("{\"g\": 1,\n\n}"), JsonError("{\"g\": 1\n\n\"h\": 2}")}) {
        EXPECT_NE(std::string::npos, message.find("line 3")) << message;
        EXPECT_EQ(std::string::npos, message.find('\n'));
        // The JSON library starts its own messages with this tag, which must not reach the user.
        EXPECT_EQ(std::string::npos, message.find("[json.exception"));
    }
}

TEST(NodeMapInputTest, OptionsTakeDigitsOnly)
{
    const std::string outOfRange = "the node id of \"g\" is not an integer from 0 to 65535";
    // Signs, blanks, a point and a hex prefix are refused even where the number would be in range;
    // an empty id gets the same message.
    for (const char* option : {"g=", "g=65536", "g=-1", "g=+1", "g= 1", "g=1.0", "g=0x10", "g=100000"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(outOfRange, OptionError(option));
    }
    EXPECT_EQ("expected GUID=ID", OptionError("g"));
    // Leading zeros are allowed: five digits here stand for 12.
    EXPECT_EQ("", OptionError("g=00012"));
}

TEST(NodeMapInputTest, AKeyGivenTwiceAcrossSourcesNamesBoth)
{
    NodeMapBuilder builder;
    builder.AddObject(ParseJsonText(TANDREL_TEXT("{\"g\": 1}")), "map.json");
    try {
        builder.AddOption("g=2");
        FAIL() << "accepted";
    } catch (const ToolInputError& error) {
        // The sources are named in the order they were given, here the JSON first.
        EXPECT_STREQ("the node map key \"g\" is given in map.json and in --node", error.what());
    }
    // A fresh builder, so the refusal can come only from the two options. Giving the same id again
    // does not excuse the second one.
    NodeMapBuilder options;
    options.AddOption("g=1");
    EXPECT_THROW(options.AddOption("g=1"), ToolInputError);
}

} // namespace

namespace {

// A node-map file's map as "key=id;" entries in key order, or its message.
template <class Read> std::string ReadMap(const Read& read)
{
    try {
        NodeMapBuilder builder;
        read(builder);
        std::vector<std::string> entries;
        for (const auto& [key, id] : builder.Map()) {
            entries.push_back(Utf8::EncodeCodePoints(key) + "=" + std::to_string(id) + ";");
        }
        // Sorted here, so the result does not depend on the order in which Map() gives its
        // entries.
        std::sort(entries.begin(), entries.end());
        std::string map;
        for (const std::string& entry : entries) {
            map += entry;
        }
        return map;
    } catch (const ToolInputError& error) {
        // The prefix tells a refusal apart from a map's entries, and an empty result means an
        // empty map.
        return std::string("error: ") + error.what();
    }
}

} // namespace

TEST(NodeMapInputTest, AFileReadFromItsBytesIsReadAsItsDecodedText)
{
    using namespace std::string_literals;
    TestSupport::TempFolder folder;
    // Texts with a NUL need the s suffix, since a plain literal would end at the first one. The
    // UTF-16 literals are split before the digit 1 because "\01" would be read as a single octal
    // escape.
    const std::string cases[] = {
        "{\"{A}\": 1, \"b\": 65535,}",
        "{\"W\xC3\xA4rme\": 2, \"\xF0\x9F\x98\x80\": 3, \"\xE0\xA0\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF\": 4} // c",
        "\xEF\xBB\xBF{\"a\": 1}", // a byte-order mark
        "\xFF\xFE{\0\"\0a\0\"\0:\0 \0"
        "1\0}\0"s,       // UTF-16 after its mark
        "{\"a\0\": 1}"s, // a NUL
        "{\0\"\0a\0\"\0:\0 \0"
        "1\0}\0"s,                           // UTF-16 without a mark
        "{\"\xED\xA0\xBD\xED\xB8\x80\": 1}", // surrogates, each encoded
        "{\"a\": 1,\n \"\xC0\xAF\": 2}",     // overlong
        "{\"\xF4\x90\x80\x80\": 1}",         // beyond U+10FFFF
        "{\"\xE2\x82\": 1}",                 // cut off
        "{\"a\": 1, \"a\": 2}",
        "{\"a\": null}",
        "[1]",
        "",
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        const std::string path = (folder.Path() / ("map" + std::to_string(n++) + ".json")).string();
        std::ofstream(path, std::ios::binary) << bytes;
        // The expected result is what decoding the file first and then adding its text gives. Both
        // ways use the name "m", so that messages can match word for word.
        const std::string decoded =
            ReadMap([&](NodeMapBuilder& builder) { builder.AddText(TandrelTool::ReadInputText(path, "m"), "m"); });
        EXPECT_EQ(ReadMap([&](NodeMapBuilder& builder) { builder.AddFile(path, "m"); }), decoded) << bytes;
    }
    // A file that cannot be opened must also give the same message both ways.
    const std::string missing = (folder.Path() / "none.json").string();
    EXPECT_EQ(
        ReadMap([&](NodeMapBuilder& builder) { builder.AddFile(missing, "m"); }),
        ReadMap([&](NodeMapBuilder& builder) { builder.AddText(TandrelTool::ReadInputText(missing, "m"), "m"); }));
}
