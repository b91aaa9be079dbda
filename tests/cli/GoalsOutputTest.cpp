/*
 * Pins the text forms in which goal values are written: the shortest number text, tab-separated
 * lines and a JSON object. Both list formats are compared byte for byte, with an empty list as an
 * edge case of each.
 */
#include "GoalsOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using TandrelTool::FormatGoalLines;
using TandrelTool::FormatGoalsJson;
using TandrelTool::FormatShortest;

namespace {

TEST(GoalsOutputTest, ShortestTextReadsBackToTheSameDouble)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 5e-324 is the smallest positive double, and 0.30000000000000004 needs all its 17 digits,
    // since "0.3" reads back as a different double.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.1, "0.1"},    {3600.0, "3600"}, {293.2, "293.2"},   {-0.0, "-0"},
        {1e20, "1e+20"}, {1e-7, "1e-07"},  {nan, "nan"},       {-nan, "nan"},
        {inf, "inf"},    {-inf, "-inf"},   {5e-324, "5e-324"}, {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Text, FormatShortest(c.Value));
        // False for NaN only, which equals nothing, itself included, so its round trip is not
        // compared. As -0.0 equals 0.0, the sign of zero is checked by the text alone.
        if (c.Value == c.Value) {
            EXPECT_EQ(c.Value, std::strtod(FormatShortest(c.Value).c_str(), nullptr));
        }
    }
}

TEST(GoalsOutputTest, LinesAreGuidTabValue)
{
    EXPECT_EQ("a\t1.5\n{B}\t0\n", FormatGoalLines({{TANDREL_TEXT("a"), 1.5}, {TANDREL_TEXT("{B}"), 0.0}}));
    EXPECT_EQ("", FormatGoalLines({}));
}

TEST(GoalsOutputTest, JsonKeepsWhatJsonCannotHoldAsText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const WideString lone{u'g', 0xD800};
    const WideString pair{0xD83D, 0xDE00};
    const std::string json = FormatGoalsJson({{TANDREL_TEXT("q\"\\\n\x01"), -inf},
                                              {lone, std::numeric_limits<double>::quiet_NaN()},
                                              {pair, inf},
                                              {TANDREL_TEXT("\u00E9"), 2.5}});
    EXPECT_EQ("{\n"
              "  \"q\\\"\\\\\\n\\u0001\": \"-inf\",\n"
              "  \"g\\ud800\": \"nan\",\n"
              "  \"\xF0\x9F\x98\x80\": \"inf\",\n"
              "  \"\xC3\xA9\": 2.5\n"
              "}\n",
              json);
    EXPECT_EQ("{}\n", FormatGoalsJson({}));
}

} // namespace
