/*
 * Checks the whole way from document text to the map of GUIDs and initial values, through the one
 * public call CollectGoalInitialValues. DocumentText wraps goals and ambient parameters into a
 * full text, and the returned map is compared as a whole. Besides the choice of values, the tests
 * fix the key order, the texts that give nothing, the treatment of NUL, and that the process-wide
 * numeric locale is the same after a call.
 */
#include <tandrelxml/goals/GoalInitialValues.h>

#include "support/GoalDocuments.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace GoalDocuments;
using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::CollectGoalInitialValues;
using Values = std::map<WideString, double>;

TEST(GoalInitialValues, GoalsTakeTheirValuesFromTheAmbientParameters)
{
    // Both goals of code 44 get the value of type 100, since goals with the same code share one
    // lookup.
    const WideString text = DocumentText(Goals({{"1", "g-one"}, {"44", "g-44"}, {"44", "g-44b"}}) +
                                         Ambient({{"1", "0.5"}, {"100", "101325"}}));
    EXPECT_EQ(
        CollectGoalInitialValues(text),
        (Values{{TANDREL_TEXT("g-44"), 101325.0}, {TANDREL_TEXT("g-44b"), 101325.0}, {TANDREL_TEXT("g-one"), 0.5}}));
}

// What the fixed table does for a goal: its code takes the value of the first
// of the code's preferred Excel parameter types that the document holds.
TEST(GoalInitialValues, EachCodeTakesTheFirstOfItsPreferredTypesPresent)
{
    // Several cases list the preferred type last, so taking the first parameter in document order
    // would fail. For code 11, type 400 gives 4.0 although type 1 comes before it.
    const struct {
        const char* code;
        std::vector<ExcelParameter> ambient;
        double expected;
    } cases[] = {
        {"0", {{"0", "7"}, {"3", "2.5"}}, 2.5},
        {"0", {{"0", "7"}}, 7.0},
        {"1", {{"0", "7"}, {"1", "1.5"}}, 1.5},
        {"11", {{"1", "1"}, {"400", "4"}}, 4.0},
        {"11", {{"1", "1"}}, 1.0},
        {"17", {{"0", "7"}, {"4", "1.5"}}, 1.5},
        {"17", {{"0", "7"}, {"3", "2.5"}}, 7.0},
        {"18", {{"3", "2.5"}, {"0", "7"}}, 7.0},
        {"44", {{"101", "8"}, {"100", "9"}}, 9.0},
        {"45", {{"100", "9"}, {"101", "8"}}, 8.0},
        {"46", {{"100", "9"}, {"102", "6"}}, 6.0},
        {"44", {{"101", "8"}, {"1", "1"}}, 0.0}, // none of its types present
        {"2", {{"0", "5"}, {"1", "1"}}, 0.0},    // a code without preferred types
        {"0", {{"3", "0"}, {"0", "7"}}, 0.0},    // presence decides, not the value
    };
    for (const auto& c : cases) {
        const WideString text = DocumentText(Goals({{c.code, "g"}}) + Ambient(c.ambient));
        EXPECT_EQ(CollectGoalInitialValues(text), (Values{{TANDREL_TEXT("g"), c.expected}})) << "code " << c.code;
    }
}

TEST(GoalInitialValues, KeysComeInCodeUnitOrder)
{
    // The goals are listed as b, ab, a, B, so the expected order can't come from the document. "B"
    // (0x42) sorts before "a" (0x61), and "a" before "ab" as its prefix.
    const WideString text =
        DocumentText(Goals({{"1", "b"}, {"1", "ab"}, {"1", "a"}, {"1", "B"}}) + Ambient({{"1", "1"}}));
    const Values values = CollectGoalInitialValues(text);
    std::vector<WideString> keys;
    for (const auto& entry : values) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(keys,
              (std::vector<WideString>{TANDREL_TEXT("B"), TANDREL_TEXT("a"), TANDREL_TEXT("ab"), TANDREL_TEXT("b")}));
}

TEST(GoalInitialValues, DocumentsWithoutGoalsOrAmbientDataGiveNothing)
{
    // Goals without any ambient data give an empty map, not goals with 0.0. The zero appears only
    // when ambient parameters exist but none fits the goal's code.
    const WideString texts[] = {
        WideString(),
        TANDREL_TEXT("<?xml version=\"1.0\"?>\n"),
        DocumentText(""),
        DocumentText(Ambient({{"1", "1"}})),
        DocumentText(Goals({{"1", "a"}})),
    };
    for (const WideString& text : texts) {
        EXPECT_TRUE(CollectGoalInitialValues(text).empty()) << TestSupport::Narrow(text);
    }
}

TEST(GoalInitialValues, ReadsTheWholeTextAndCutsGuidTextsAtNul)
{
    // A NUL between elements does not end the text; one inside a GUID text
    // ends that text.
    std::string body = Goals({{"1", std::string("ab\0cd", 5)}});
    body.insert(0, 1, '\0');
    EXPECT_EQ(CollectGoalInitialValues(DocumentText(body + Ambient({{"1", "2"}}))),
              (Values{{TANDREL_TEXT("ab"), 2.0}}));
}

TEST(GoalInitialValues, CallsLeaveNothingBehind)
{
    const WideString text = DocumentText(Goals({{"0", "g"}}) + Ambient({{"3", "2.5"}}));
    // A locale other than "C" shows that the call restores it.
    const std::string before = std::setlocale(LC_NUMERIC, "C.UTF-8") ? "C.UTF-8" : "C";
    const Values first = CollectGoalInitialValues(text);
    EXPECT_EQ(first, (Values{{TANDREL_TEXT("g"), 2.5}}));
    // A null locale name only asks for the current setting, so this check does not disturb what it
    // checks.
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    EXPECT_EQ(CollectGoalInitialValues(text), first);
    // The locale belongs to the process, so it is put back for later tests. The EXPECT checks
    // above don't leave the function when they fail, so this line is still reached.
    std::setlocale(LC_NUMERIC, "C");
}
