/*
 * Checks how Excel parameters and goals grouped by code become one initial value per goal GUID.
 * Bodies built as text are parsed with ReadBody and narrowed to their "ExcelParameter" nodes, the
 * nodes become a map from type to value, and the fixed candidate table picks from that map for a
 * goal code. The tests take these steps one at a time and end with CollectAmbientValues, which
 * goes from a parsed root to the finished map.
 */
#include "goals/detail/AmbientParameterTable.h"

#include "goals/detail/NestedChildren.h"
#include "support/GoalDocuments.h"

#include <gtest/gtest.h>

using namespace GoalDocuments;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using TestSupport::ReadBody;
using TestSupport::W;

namespace {

std::vector<CKivoProjectSettings> ExcelNodes(const std::vector<ExcelParameter>& parameters)
{
    std::vector<CKivoProjectSettings> nodes;
    EXPECT_TRUE(GetNestedChildren(ReadBody(W(Ambient(parameters))), u"AmbientParameter", u"ExcelParameterCollection",
                                  u"ExcelParameter", nodes));
    return nodes;
}

} // namespace

TEST(AmbientParameterTable, HoldsTheFixedCandidatesAndIsBuiltOnce)
{
    // The order inside a candidate list matters: goal code 0 tries Excel type 3 first and type 0
    // only when 3 is absent.
    const AmbientParameterCandidates expected{
        {0, {3, 0}}, {1, {1}}, {11, {400, 1}}, {17, {4, 0}}, {18, {0}}, {44, {100}}, {45, {101}}, {46, {102}},
    };
    EXPECT_EQ(AmbientParameterTable(), expected);
    // Equal addresses show that both calls return a reference to one shared table, not a fresh
    // copy.
    EXPECT_EQ(&AmbientParameterTable(), &AmbientParameterTable());
}

TEST(AmbientParameterTable, FindInitialValueTakesTheFirstCandidatePresent)
{
    const struct {
        ExcelParameterValues excel;
        std::int32_t goalParameter;
        double expected;
    } cases[] = {
        {{{3, 2.5}, {0, 7.0}}, 0, 2.5},
        {{{3, 2.5}, {0, 7.0}}, 18, 7.0},
        {{{3, 2.5}, {0, 7.0}}, 17, 7.0},
        {{{4, 1.5}, {0, 7.0}}, 17, 1.5},
        {{{400, 4.0}, {1, 1.0}}, 11, 4.0},
        {{{1, 1.0}}, 11, 1.0},
        {{{400, 4.0}, {1, 1.0}}, 1, 1.0},
        {{{1, 1.0}}, 44, 0.0},
        {{{100, 9.0}, {101, 8.0}, {102, 7.0}}, 45, 8.0},
        {{{0, 5.0}}, 2, 0.0},           // no table entry
        {{{0, 5.0}}, -1, 0.0},          // no table entry
        {{{3, 0.0}, {0, 7.0}}, 0, 0.0}, // presence decides, not the value
        {{}, 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindInitialValue(c.excel, c.goalParameter), c.expected) << "code " << c.goalParameter;
    }
}

TEST(AmbientParameterTable, FirstUsableExcelParameterOfATypeWins)
{
    // An entry with an unusable value does not claim its type, so "1.5" still wins for type 1
    // after "abc". The type must be a plain 32-bit integer: "2147483648" is one above the maximum,
    // while "-7" is accepted.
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

TEST(AmbientParameterTable, AssignGivesEveryGuidOnceWithTheLowestCodesValue)
{
    const ExcelParameterValues excel{{3, 2.5}, {1, 1.0}};
    // "g" is listed under codes 0 and 1: code 0 gives it 2.5 from type 3, and the 1.0 of code 1
    // must not overwrite that. Code 2 has no candidates, yet "c" still gets an entry with 0.0.
    const GoalGuidsByParameter goals{{0, {u"g", u"a"}}, {1, {u"g", u"b", u"b"}}, {2, {u"c"}}};
    EXPECT_EQ(AssignInitialValues(goals, excel),
              (std::map<WideString, double>{{u"a", 2.5}, {u"b", 1.0}, {u"c", 0.0}, {u"g", 2.5}}));
    EXPECT_TRUE(AssignInitialValues({}, excel).empty());
}

TEST(AmbientParameterTable, CollectNeedsTheThreeAmbientLevels)
{
    const GoalGuidsByParameter goals{{1, {u"a"}}};
    const struct {
        std::string body;
        std::map<WideString, double> expected;
    } cases[] = {
        {"", {}},
        {Ambient({{"1", "4"}}), {{u"a", 4.0}}},
        {Ambient({{"1", "x"}, {"y", "4"}}), {{u"a", 0.0}}}, // none usable: still every goal
        {Ambient({}), {}},                                  // no "ExcelParameter" at all
        {Indexed("AmbientParameter", 0, ""), {}},
        {Indexed("ExcelParameterCollection", 0,
                 Indexed("ExcelParameter", 0, Entry("ExcelParameterType", "1") + Entry("ExcelParameterValue", "4"))),
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollectAmbientValues(ReadBody(W(c.body)), goals), c.expected) << c.body;
    }
}
