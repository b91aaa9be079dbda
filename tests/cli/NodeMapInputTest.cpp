#include "NodeMapInput.h"
#include "JsonInput.h"
#include "ToolError.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

using TandrelTool::NodeMapBuilder;
using TandrelTool::ParseJsonText;
using TandrelTool::ToolInputError;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

namespace {

// The message a node-map JSON text gives, or "" when it is accepted.
std::string JsonError(const std::string& json)
{
    try {
        NodeMapBuilder builder;
        builder.AddObject(ParseJsonText(Utf8::Decode(json)), "map.json");
        return "";
    } catch (const ToolInputError& error) {
        return error.what();
    }
}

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
    builder.AddObject(ParseJsonText(TANDREL_TEXT("{\"{A-1}\": 0, \"a-1\": 65535, \"\": 7, \"z\": -0}")), "map.json");
    builder.AddOption("g=1=42");
    const Tessaly::CorvaneUtils::NodeDictionary expected{{TANDREL_TEXT(""), 7},
                                                         {TANDREL_TEXT("a-1"), 65535},
                                                         {TANDREL_TEXT("g=1"), 42},
                                                         {TANDREL_TEXT("z"), 0},
                                                         {TANDREL_TEXT("{A-1}"), 0}};
    EXPECT_EQ(expected, builder.Map());
}

TEST(NodeMapInputTest, RefusedValuesNameTheKey)
{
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
        EXPECT_EQ(c.Message, JsonError(c.Json));
    }
}

TEST(NodeMapInputTest, SyntaxErrorsAreOneLineWithTheirPosition)
{
    const std::string message = JsonError("{\"g\": 1,\n\n}");
    EXPECT_NE(std::string::npos, message.find("line 3")) << message;
    EXPECT_EQ(std::string::npos, message.find('\n'));
    EXPECT_EQ(std::string::npos, message.find("[json.exception"));
}

TEST(NodeMapInputTest, OptionsTakeDigitsOnly)
{
    const std::string outOfRange = "the node id of \"g\" is not an integer from 0 to 65535";
    for (const char* option : {"g=", "g=65536", "g=-1", "g=+1", "g= 1", "g=1.0", "g=0x10", "g=100000"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(outOfRange, OptionError(option));
    }
    EXPECT_EQ("expected GUID=ID", OptionError("g"));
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
        EXPECT_STREQ("the node map key \"g\" is given in map.json and in --node", error.what());
    }
    NodeMapBuilder options;
    options.AddOption("g=1");
    EXPECT_THROW(options.AddOption("g=1"), ToolInputError);
}

} // namespace
