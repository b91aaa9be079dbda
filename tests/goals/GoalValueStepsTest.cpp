/*
 * Checks how goals get their initial values from a project's ambient Excel parameters, step by
 * step. Goal GUIDs are grouped by parameter code, Excel values are kept by type, and
 * AssignInitialValues joins the two maps; CollectAmbientValues starts from a root and the grouped
 * goals. Documents are built as text and read through ReadBody, so index gaps and missing levels
 * reach the steps through the reader.
 */
#include "goals/GoalValueSteps.h"

#include "support/GoalDocuments.h"

#include <gtest/gtest.h>

using namespace GoalDocuments;
using namespace Tessaly::CorvaneUtils::GoalValues;
using TestSupport::ReadBody;
using TestSupport::W;

namespace {

// The expectation holds only if the list is found, and an empty collection counts as none, so pass
// at least one parameter.
std::vector<CKivoProjectSettings> ExcelNodes(const std::vector<ExcelParameter>& parameters)
{
    std::vector<CKivoProjectSettings> nodes;
    EXPECT_TRUE(GetNestedChildren(ReadBody(W(Ambient(parameters))), TANDREL_TEXT("AmbientParameter"),
                                  TANDREL_TEXT("ExcelParameterCollection"), TANDREL_TEXT("ExcelParameter"), nodes));
    return nodes;
}

} // namespace

TEST(GoalValueSteps, GoalsAreGroupedByCodeInListOrder)
{
    // The GUIDs of code 44 stay in document order, c before a. The GUID c also stands under -1:
    // grouping keeps a GUID that repeats under another code.
    const auto root = ReadBody(W(Goals({{"44", "c"}, {"1", "b"}, {"44", "a"}, {"-1", "c"}})));
    EXPECT_EQ(GetGoalGuidsByParameter(root),
              (GoalGuidsByParameter{
                  {-1, {TANDREL_TEXT("c")}}, {1, {TANDREL_TEXT("b")}}, {44, {TANDREL_TEXT("c"), TANDREL_TEXT("a")}}}));
}

TEST(GoalValueSteps, GoalWithoutUsableParameterOrGuidIsLeftOut)
{
    // The parameter must be a whole integer that fits: 4294967297 is 2^32 + 1 and would become
    // code 1 if cut to 32 bits, adding d to the result. A leading plus is accepted, a leading
    // space is not.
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
    EXPECT_EQ(GetGoalGuidsByParameter(root), (GoalGuidsByParameter{{1, {TANDREL_TEXT(""), TANDREL_TEXT("{G}")}}}));
}

TEST(GoalValueSteps, FillerGoalOfAGapInTheIndicesIsSkipped)
{
    // Indices 0 and 2 leave place 1 to a filler with neither Parameter nor GUID, which must add
    // nothing under code 1.
    const auto root =
        ReadBody(W(Indexed("ConvergenceOptions", 0,
                           Indexed("GoalsInfo", 0,
                                   Indexed("GoalInfo", 0, Entry("Parameter", "1") + Entry("GUID", "a")) +
                                       Indexed("GoalInfo", 2, Entry("Parameter", "1") + Entry("GUID", "c"))))));
    EXPECT_EQ(GetGoalGuidsByParameter(root), (GoalGuidsByParameter{{1, {TANDREL_TEXT("a"), TANDREL_TEXT("c")}}}));
}

TEST(GoalValueSteps, OnlyTheFirstConvergenceOptionsHoldGoals)
{
    const std::string first = Goals({{"1", "a"}});
    std::string second = Goals({{"1", "b"}});
    // The first match is the outer element's index, nine characters long, so only
    // ConvergenceOptions moves to place 1 and the inner indices stay 0.
    second.replace(second.find("index=\"0\""), 9, "index=\"1\"");
    EXPECT_EQ(GetGoalGuidsByParameter(ReadBody(W(first + second))), (GoalGuidsByParameter{{1, {TANDREL_TEXT("a")}}}));
}

TEST(GoalValueSteps, MissingGoalLevelGivesNoGoals)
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

TEST(GoalValueSteps, FirstUsableExcelParameterOfATypeWins)
{
    // An unusable or missing value does not claim its type, so type 1 passes over its first two
    // entries and takes 1.5. 2147483648 is one more than a signed 32-bit type can hold.
    const auto values = GetExcelParameterValues(ExcelNodes({
        {"1", "abc"},        // unusable value
        {"1", std::nullopt}, // no value
        {"1", "1.5"},        // first usable of type 1
        {"1", "2.5"},
        {"1.0", "3"}, // unusable types
        {" 2", "3"},
        {"2147483648", "3"},
        {std::nullopt, "3"},
        {"-7", "1e3"},
    }));
    EXPECT_EQ(values, (ExcelParameterValues{{-7, 1000.0}, {1, 1.5}}));
}

TEST(GoalValueSteps, AssignGivesEveryGuidOnceWithTheLowestCodesValue)
{
    // Goal codes and Excel types are numbered differently: code 0 takes the value of type 3, here
    // 2.5, and code 1 that of type 1. Code 2 finds no value and gives 0.0. The GUID g stands under
    // codes 0 and 1 and keeps the lower code's 2.5.
    const ExcelParameterValues excel{{3, 2.5}, {1, 1.0}};
    const GoalGuidsByParameter goals{{0, {TANDREL_TEXT("g"), TANDREL_TEXT("a")}},
                                     {1, {TANDREL_TEXT("g"), TANDREL_TEXT("b"), TANDREL_TEXT("b")}},
                                     {2, {TANDREL_TEXT("c")}}};
    EXPECT_EQ(
        AssignInitialValues(goals, excel),
        (std::map<WideString, double>{
            {TANDREL_TEXT("a"), 2.5}, {TANDREL_TEXT("b"), 1.0}, {TANDREL_TEXT("c"), 0.0}, {TANDREL_TEXT("g"), 2.5}}));
    EXPECT_TRUE(AssignInitialValues({}, excel).empty());
}

TEST(GoalValueSteps, CollectNeedsTheThreeAmbientLevels)
{
    const GoalGuidsByParameter goals{{1, {TANDREL_TEXT("a")}}};
    // A list without a usable entry still gives the goal 0.0, while a missing list gives an empty
    // map, so the two cases stay distinct.
    const struct {
        std::string body;
        std::map<WideString, double> expected;
    } cases[] = {
        {"", {}},
        {Ambient({{"1", "4"}}), {{TANDREL_TEXT("a"), 4.0}}},
        {Ambient({{"1", "x"}, {"y", "4"}}), {{TANDREL_TEXT("a"), 0.0}}}, // none usable: still every goal
        {Ambient({}), {}},                                               // no "ExcelParameter" at all
        {Indexed("AmbientParameter", 0, ""), {}},
        {Indexed("ExcelParameterCollection", 0,
                 Indexed("ExcelParameter", 0, Entry("ExcelParameterType", "1") + Entry("ExcelParameterValue", "4"))),
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollectAmbientValues(ReadBody(W(c.body)), goals), c.expected) << c.body;
    }
}

TEST(GoalValueSteps, NestedListInPlaceAgreesWithItsCopies)
{
    const std::string parameter = Indexed("ExcelParameter", 0, Entry("ExcelParameterType", "1"));
    // With index 1 only, place 0 is unfilled; the lookup stops there and does not go on to the
    // filled place.
    const std::string second = Indexed("AmbientParameter", 1, Indexed("ExcelParameterCollection", 0, parameter));
    const struct {
        std::string Body;
        std::size_t Size; // SIZE_MAX: no list
    } cases[] = {
        {"", SIZE_MAX},
        {Indexed("AmbientParameter", 0, parameter), SIZE_MAX},
        {Indexed("AmbientParameter", 0, Indexed("ExcelParameterCollection", 0, "")), SIZE_MAX},
        {Ambient({{"1", "2.5"}, {"3", "4"}}), 2},
        // Only the first "AmbientParameter" counts, an unfilled place too.
        {second, SIZE_MAX},
        {Ambient({{"1", "2.5"}}) + second, 1},
    };
    for (const auto& c : cases) {
        const auto root = ReadBody(W(c.Body));
        const auto* list = FindNestedList(root, TANDREL_TEXT("AmbientParameter"),
                                          TANDREL_TEXT("ExcelParameterCollection"), TANDREL_TEXT("ExcelParameter"));
        std::vector<CKivoProjectSettings> copies;
        const bool copied =
            GetNestedChildren(root, TANDREL_TEXT("AmbientParameter"), TANDREL_TEXT("ExcelParameterCollection"),
                              TANDREL_TEXT("ExcelParameter"), copies);
        EXPECT_EQ(list != nullptr, copied) << c.Body;
        EXPECT_EQ(list == nullptr ? SIZE_MAX : list->size(), c.Size) << c.Body;
        if (list != nullptr) {
            EXPECT_EQ(list->ToVector(), copies) << c.Body;
            EXPECT_EQ(GetExcelParameterValues(*list), GetExcelParameterValues(copies)) << c.Body;
        }
    }
}
