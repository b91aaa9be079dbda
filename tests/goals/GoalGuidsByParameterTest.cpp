/*
 * Checks how the goals of a parsed document are grouped into a map from parameter code to GUID
 * texts, by way of the levels "ConvergenceOptions", "GoalsInfo" and "GoalInfo". The tests compare
 * the whole map, so a goal too many fails them just as a missing one does.
 */
#include "goals/detail/GoalGuidsByParameter.h"

#include "support/GoalDocuments.h"

#include <gtest/gtest.h>

using namespace GoalDocuments;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using TestSupport::ReadBody;
using TestSupport::W;

TEST(GoalGuidsByParameter, GroupsByCodeInListOrder)
{
    // Code 44 must keep "c" before "a", the order of the list and not of the alphabet. "c" also
    // stands under -1, since a GUID may belong to several codes.
    const auto root = ReadBody(W(Goals({{"44", "c"}, {"1", "b"}, {"44", "a"}, {"-1", "c"}})));
    EXPECT_EQ(GetGoalGuidsByParameter(root), (GoalGuidsByParameter{{-1, {u"c"}}, {1, {u"b"}}, {44, {u"c", u"a"}}}));
}

TEST(GoalGuidsByParameter, LeavesOutGoalsWithoutUsableParameterOrGuid)
{
    // "4294967297" is 2^32 + 1 and would pass for code 1 if it were cut to 32 bits. "+1" does
    // count as 1.
    const auto root = ReadBody(W(Goals({
        {"1.0", "a"},
        {" 1", "b"},
        {"x", "c"},
        {"4294967297", "d"},
        {std::nullopt, "e"},
        {"1", std::nullopt},
        {"+1", ""},
        {"1", "{G}"},
    })));
    // The GUID text is kept as written, the empty one included.
    EXPECT_EQ(GetGoalGuidsByParameter(root), (GoalGuidsByParameter{{1, {u"", u"{G}"}}}));
}

TEST(GoalGuidsByParameter, FillerNodeOfAGapInTheIndicesIsSkipped)
{
    const auto root =
        ReadBody(W(Indexed("ConvergenceOptions", 0,
                           Indexed("GoalsInfo", 0,
                                   Indexed("GoalInfo", 0, Entry("Parameter", "1") + Entry("GUID", "a")) +
                                       Indexed("GoalInfo", 2, Entry("Parameter", "1") + Entry("GUID", "c"))))));
    EXPECT_EQ(GetGoalGuidsByParameter(root), (GoalGuidsByParameter{{1, {u"a", u"c"}}}));
}

TEST(GoalGuidsByParameter, ReadsOnlyTheFirstConvergenceOptions)
{
    const std::string first = Goals({{"1", "a"}});
    std::string second = Goals({{"1", "b"}});
    // find() stops at the first match, the index of the outermost element, and 9 is the length of
    // index="0". The inner levels keep index 0, so only the position of the outer element sets the
    // two apart.
    second.replace(second.find("index=\"0\""), 9, "index=\"1\"");
    EXPECT_EQ(GetGoalGuidsByParameter(ReadBody(W(first + second))), (GoalGuidsByParameter{{1, {u"a"}}}));
}

TEST(GoalGuidsByParameter, MissingLevelGivesNoGoals)
{
    const std::string goalInfo = Indexed("GoalInfo", 0, Entry("Parameter", "1") + Entry("GUID", "a"));
    const std::string bodies[] = {
        "",
        Indexed("GoalsInfo", 0, goalInfo),
        Indexed("ConvergenceOptions", 0, goalInfo),
        Indexed("ConvergenceOptions", 0, Indexed("GoalsInfo", 0, "")),
    };
    for (const std::string& body : bodies) {
        EXPECT_TRUE(GetGoalGuidsByParameter(ReadBody(W(body))).empty()) << body;
    }
}
