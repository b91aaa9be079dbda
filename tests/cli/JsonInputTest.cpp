#include "JsonInput.h"
#include "ToolError.h"

#include <gtest/gtest.h>

using TandrelTool::ParseJsonText;
using TandrelTool::ToolInputError;

namespace {

TEST(JsonInputTest, AKeyTwiceInAnyObjectIsRefused)
{
    // The same key in sibling objects is fine; twice in one object is not,
    // however deep it sits.
    EXPECT_NO_THROW(ParseJsonText(uR"({"a": {"k": 1}, "b": [{"k": 1}, {"k": 2}]})"));
    EXPECT_THROW(ParseJsonText(uR"({"a": [{"x": {"k": 1, "k": 1}}]})"), ToolInputError);
    EXPECT_THROW(ParseJsonText(uR"({"a": 1, "b": {}, "a": 2})"), ToolInputError);
}

TEST(JsonInputTest, TextThatIsNoJsonIsAnInputError)
{
    // 1e999 overflows a double: the parser reports it apart from syntax errors.
    for (const char16_t* text : {u"", u"{", u"{\"a\": 1} x", u"{\"\\ud800\": 1}", u"\u00E9", u"{\"g\": 1e999}"}) {
        EXPECT_THROW(ParseJsonText(text), ToolInputError);
    }
    // An unpaired surrogate in the decoded text cannot pass as UTF-8.
    EXPECT_THROW(ParseJsonText(WideString{u'"', 0xDC00, u'"'}), ToolInputError);
}

TEST(JsonInputTest, MessagesQuoteLikeJson)
{
    EXPECT_EQ("\"a\\\"b\\n\"", TandrelTool::QuoteForMessage("a\"b\n"));
}

} // namespace
