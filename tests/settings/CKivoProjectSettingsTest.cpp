#include "support/NumericLocale.h"
#include "support/SettingsFixture.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace TestSupport;

namespace {

// "C.utf8" is a name other than "C" on every machine we run on, so a root
// made under it shows the switch and the restore.
constexpr const char* OtherLocale = "C.utf8";

CKivoProjectSettings NodeWithValue(const WideChar* name, const WideChar* text)
{
    CKivoProjectSettings node;
    node.SetValue(name, WideString(text));
    return node;
}

WideString ValueOf(const CKivoProjectSettings& node, const WideChar* name)
{
    WideString text = u"<absent>";
    node.GetValue(name, text);
    return text;
}

// --- values -------------------------------------------------------------

TEST(CKivoProjectSettingsValues, WideStringGetterCopiesOrLeavesTheOutput)
{
    const CKivoProjectSettings node = ReadBody(u"<a value=\"x y\"/>\n<e value=\"\"/>\n");
    WideString out = u"old";
    EXPECT_TRUE(node.GetValue(u"a", out));
    EXPECT_EQ(out, u"x y");
    EXPECT_TRUE(node.GetValue(u"e", out));
    EXPECT_EQ(out, u"");
    out = u"old";
    EXPECT_FALSE(node.GetValue(u"b", out));
    EXPECT_EQ(out, u"old");
    EXPECT_FALSE(node.GetValue(u"A", out)) << "names match case-sensitively";
}

TEST(CKivoProjectSettingsValues, KivoStringGetterClearsTheOutputFirst)
{
    CKivoProjectSettings node;
    node.SetValue(u"a", WideString(u"ab\0cd", 5));
    CKivoString out(u"old");
    EXPECT_TRUE(node.GetValue(u"a", out));
    EXPECT_EQ(out.ToWideString(), u"ab") << "up to the first NUL";
    out = CKivoString(u"old");
    EXPECT_FALSE(node.GetValue(u"missing", out));
    EXPECT_TRUE(out.empty());
}

struct IntegerTextCase {
    const char16_t* text;
    bool converts;
    std::int32_t value;
};

class CKivoProjectSettingsIntegerText : public testing::TestWithParam<IntegerTextCase> {};

TEST_P(CKivoProjectSettingsIntegerText, ConvertsOnlyAWholeDecimalText)
{
    CKivoProjectSettings node;
    node.SetValue(u"n", WideString(GetParam().text));
    std::int32_t out = 77;
    EXPECT_EQ(node.GetValue(u"n", out), GetParam().converts);
    EXPECT_EQ(out, GetParam().converts ? GetParam().value : 77);
}

INSTANTIATE_TEST_SUITE_P(Texts, CKivoProjectSettingsIntegerText,
                         testing::Values(IntegerTextCase{u"12", true, 12}, IntegerTextCase{u"+12", true, 12},
                                         IntegerTextCase{u"-12", true, -12}, IntegerTextCase{u"0", true, 0},
                                         IntegerTextCase{u"2147483647", true, INT32_MAX},
                                         IntegerTextCase{u"-2147483648", true, INT32_MIN},
                                         IntegerTextCase{u" 12", false, 0}, IntegerTextCase{u"12 ", false, 0},
                                         IntegerTextCase{u"12.0", false, 0}, IntegerTextCase{u"", false, 0},
                                         IntegerTextCase{u"abc", false, 0}, IntegerTextCase{u"1e3", false, 0},
                                         IntegerTextCase{u"0x10", false, 0}, IntegerTextCase{u"+", false, 0},
                                         IntegerTextCase{u"2147483648", false, 0},
                                         IntegerTextCase{u"-2147483649", false, 0},
                                         // Digits outside ASCII (fullwidth one, two) are not digits.
                                         IntegerTextCase{u"\uff11\uff12", false, 0}));

struct DoubleTextCase {
    const char16_t* text;
    bool converts;
    double value; // NaN: any NaN of the given sign
};

class CKivoProjectSettingsDoubleText : public testing::TestWithParam<DoubleTextCase> {};

TEST_P(CKivoProjectSettingsDoubleText, ConvertsAWholeNumberText)
{
    CKivoProjectSettings node;
    node.SetValue(u"d", WideString(GetParam().text));
    double out = 7.5;
    ASSERT_EQ(node.GetValue(u"d", out), GetParam().converts);
    if (!GetParam().converts) {
        EXPECT_EQ(out, 7.5);
    } else if (std::isnan(GetParam().value)) {
        EXPECT_TRUE(std::isnan(out));
        EXPECT_EQ(std::signbit(out), std::signbit(GetParam().value));
    } else {
        EXPECT_EQ(out, GetParam().value);
    }
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Texts, CKivoProjectSettingsDoubleText,
                         testing::Values(DoubleTextCase{u"0.5", true, 0.5}, DoubleTextCase{u"-3", true, -3.0},
                                         DoubleTextCase{u"0.10000000000000001", true, 0.1},
                                         DoubleTextCase{u"1.0000000000000001e-05", true, 1e-05},
                                         DoubleTextCase{u"nan", true, NaN}, DoubleTextCase{u"-nan", true, -NaN},
                                         DoubleTextCase{u"inf", true, Inf}, DoubleTextCase{u"-inf", true, -Inf},
                                         DoubleTextCase{u"", false, 0}, DoubleTextCase{u" 1", false, 0},
                                         DoubleTextCase{u"1,5", false, 0}, DoubleTextCase{u"abc", false, 0},
                                         DoubleTextCase{u"0.5\u00a0", false, 0}));

TEST(CKivoProjectSettingsValues, TypedGetterOnAnAbsentNameLeavesTheOutput)
{
    const CKivoProjectSettings node;
    std::int32_t integer = 77;
    double real = 7.5;
    EXPECT_FALSE(node.GetValue(u"n", integer));
    EXPECT_FALSE(node.GetValue(u"n", real));
    EXPECT_EQ(integer, 77);
    EXPECT_EQ(real, 7.5);
}

template <class T> WideString TextOf(const T& value)
{
    CKivoProjectSettings node;
    node.SetValue(u"v", value);
    return ValueOf(node, u"v");
}

TEST(CKivoProjectSettingsValues, SetterStoresTheTextFormsOfNumbers)
{
    EXPECT_EQ(TextOf(0.5), u"0.5");
    EXPECT_EQ(TextOf(1.0), u"1");
    EXPECT_EQ(TextOf(0.1), u"0.10000000000000001");
    EXPECT_EQ(TextOf(1e-05), u"1.0000000000000001e-05");
    EXPECT_EQ(TextOf(NaN), u"nan");
    EXPECT_EQ(TextOf(-NaN), u"-nan");
    EXPECT_EQ(TextOf(Inf), u"inf");
    EXPECT_EQ(TextOf(-Inf), u"-inf");
    EXPECT_EQ(TextOf(-3), u"-3");
    EXPECT_EQ(TextOf(0), u"0");
    EXPECT_EQ(TextOf(INT32_MIN), u"-2147483648");
    EXPECT_EQ(TextOf(std::numeric_limits<long long>::max()), u"9223372036854775807");
    EXPECT_EQ(TextOf(std::numeric_limits<unsigned long long>::max()), u"18446744073709551615");
    EXPECT_EQ(TextOf(static_cast<unsigned short>(65535)), u"65535");
    EXPECT_EQ(TextOf(WideString(u" a\"<&> \u8000")), u" a\"<&> \u8000") << "text is stored unchanged";
}

TEST(CKivoProjectSettingsValues, SetterCreatesOrOverwrites)
{
    CKivoProjectSettings node;
    node.SetValue(u"a", WideString(u"1"));
    node.SetValue(u"a", 2);
    node.SetValue(u"b", WideString());
    EXPECT_EQ(Describe(node), R"({a="2" b=""})");
}

// --- arrays ---------------------------------------------------------------

TEST(CKivoProjectSettingsArrays, GettersReplaceTheOutputOrLeaveIt)
{
    const CKivoProjectSettings node = ReadBody(u"<L size=\"2\"> p q </L>\n<E size=\"0\"> </E>\n");
    std::vector<WideString> words = {u"old"};
    EXPECT_TRUE(node.GetArray(u"L", words));
    EXPECT_EQ(words, (std::vector<WideString>{u"p", u"q"}));
    EXPECT_TRUE(node.GetArray(u"E", words));
    EXPECT_TRUE(words.empty());
    words = {u"old"};
    EXPECT_FALSE(node.GetArray(u"M", words));
    EXPECT_EQ(words, std::vector<WideString>{u"old"});

    std::vector<CKivoString> names = {CKivoString(u"old")};
    EXPECT_TRUE(node.GetArray(u"L", names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].ToWideString(), u"q");
    names = {CKivoString(u"old")};
    EXPECT_FALSE(node.GetArray(u"M", names));
    ASSERT_EQ(names.size(), 1u);
}

struct IntegerArrayCase {
    std::vector<WideString> words;
    bool converts;
    std::vector<std::int32_t> expected;
};

class CKivoProjectSettingsIntegerArray : public testing::TestWithParam<IntegerArrayCase> {};

TEST_P(CKivoProjectSettingsIntegerArray, ConvertsUpToTheFirstBadWord)
{
    CKivoProjectSettings node;
    node.SetArray(u"L", GetParam().words);
    std::vector<std::int32_t> out = {99, 98, 97, 96, 95};
    EXPECT_EQ(node.GetArray(u"L", out), GetParam().converts);
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Words, CKivoProjectSettingsIntegerArray,
                         testing::Values(IntegerArrayCase{{u"1", u"2", u"x", u"4"}, false, {1, 2}},
                                         IntegerArrayCase{{u"1", u"-2", u"+3"}, true, {1, -2, 3}},
                                         IntegerArrayCase{{}, true, {}}, IntegerArrayCase{{u"2147483648"}, false, {}},
                                         IntegerArrayCase{{u"7", u""}, false, {7}}));

TEST(CKivoProjectSettingsArrays, IntegerGetterOnAnAbsentNameLeavesTheOutput)
{
    const CKivoProjectSettings node;
    std::vector<std::int32_t> out = {5};
    EXPECT_FALSE(node.GetArray(u"L", out));
    EXPECT_EQ(out, std::vector<std::int32_t>{5});
}

TEST(CKivoProjectSettingsArrays, SettersReplaceTheWholeList)
{
    CKivoProjectSettings node = ReadBody(u"<K size=\"3\"> a b c </K>\n<I size=\"1\"> 9 </I>\n");
    node.SetArray(u"K", std::vector<CKivoString>{CKivoString(u"x")});
    node.SetArray(u"I", std::vector<std::int32_t>{-1, 0, INT32_MAX});
    node.SetArray(u"N", std::vector<CKivoString>{CKivoString(u"n1"), CKivoString(u"n2")});
    EXPECT_EQ(Describe(node), "{I[-1,0,2147483647] K[x] N[n1,n2]}");

    // An empty input leaves an existing, empty entry.
    node.SetArray(u"K", std::vector<CKivoString>{});
    node.SetArray(u"I", std::vector<std::int32_t>{});
    EXPECT_EQ(Describe(node), "{I[] K[] N[n1,n2]}");
}

// --- children -------------------------------------------------------------

const WideString ThreeChildren = u"<N index=\"0\">\n<v value=\"0\"/>\n</N>\n"
                                 u"<N index=\"1\">\n<v value=\"1\"/>\n</N>\n"
                                 u"<N index=\"2\">\n<v value=\"2\"/>\n</N>\n";

TEST(CKivoProjectSettingsChildren, GetChildCopiesTheFirstChild)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    node.SetChildren(u"E", {});
    CKivoProjectSettings child = NodeWithValue(u"old", u"1");
    EXPECT_TRUE(node.GetChild(u"N", child));
    EXPECT_EQ(Describe(child), R"({v="0"})");

    child = NodeWithValue(u"old", u"1");
    EXPECT_FALSE(node.GetChild(u"E", child)) << "an existing but empty list has no first child";
    EXPECT_FALSE(node.GetChild(u"M", child));
    EXPECT_EQ(Describe(child), R"({old="1"})");

    // The copy is independent of the tree.
    ASSERT_TRUE(node.GetChild(u"N", child));
    child.SetValue(u"v", WideString(u"changed"));
    EXPECT_EQ(Describe(node), R"({E:[] N:[{v="0"} {v="1"} {v="2"}]})");
}

TEST(CKivoProjectSettingsChildren, GetChildrenCopiesTheWholeList)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    node.SetChildren(u"E", {});
    std::vector<CKivoProjectSettings> children(1);
    EXPECT_TRUE(node.GetChildren(u"N", children));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(Describe(children[2]), R"({v="2"})");
    EXPECT_TRUE(node.GetChildren(u"E", children));
    EXPECT_TRUE(children.empty());

    children.resize(2);
    EXPECT_FALSE(node.GetChildren(u"M", children));
    EXPECT_EQ(children.size(), 2u);
}

TEST(CKivoProjectSettingsChildren, SetChildReplacesOnlyTheFirst)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    node.SetChild(u"N", NodeWithValue(u"w", u"new"));
    node.SetChild(u"M", NodeWithValue(u"w", u"m"));
    node.SetChildren(u"E", {});
    const CKivoProjectSettings given = NodeWithValue(u"w", u"e");
    node.SetChild(u"E", given);
    EXPECT_EQ(Describe(node), R"({E:[{w="e"}] M:[{w="m"}] N:[{w="new"} {v="1"} {v="2"}]})");
    EXPECT_EQ(Describe(given), R"({w="e"})");
}

TEST(CKivoProjectSettingsChildren, SetChildrenReplacesTheList)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    std::vector<CKivoProjectSettings> list(2);
    list[1].SetValue(u"w", 1);
    node.SetChildren(u"N", list);
    list[1].SetValue(u"w", 2);
    EXPECT_EQ(Describe(node), R"({N:[{} {w="1"}]})");

    node.SetChildren(u"N", std::move(list));
    EXPECT_TRUE(list.empty()); // NOLINT(bugprone-use-after-move): the moving form empties it
    EXPECT_EQ(Describe(node), R"({N:[{} {w="2"}]})");
}

TEST(CKivoProjectSettingsChildren, StoringANodeIntoItselfCopiesItFirst)
{
    CKivoProjectSettings node = ReadBody(u"<a value=\"1\"/>\n<N index=\"0\">\n<b value=\"2\"/>\n</N>\n");
    node.SetChild(u"N", node);
    EXPECT_EQ(Describe(node), R"({a="1" N:[{a="1" N:[{b="2"}]}]})");

    std::vector<CKivoProjectSettings> children;
    ASSERT_TRUE(node.GetChildren(u"N", children));
    node.SetChildren(u"M", children);
    ASSERT_TRUE(node.GetChild(u"N", node));
    EXPECT_EQ(Describe(node), R"({a="1" N:[{b="2"}]})");
}

TEST(CKivoProjectSettingsChildren, TakeMovesOutAndLeavesTheListInPlace)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    CKivoProjectSettings child;
    EXPECT_TRUE(node.TakeChild(u"N", child));
    EXPECT_EQ(Describe(child), R"({v="0"})");
    EXPECT_EQ(Describe(node), R"({N:[{} {v="1"} {v="2"}]})");

    std::vector<CKivoProjectSettings> children;
    EXPECT_TRUE(node.TakeChildren(u"N", children));
    EXPECT_EQ(children.size(), 3u);
    EXPECT_EQ(Describe(node), "{N:[]}");
    EXPECT_FALSE(node.TakeChild(u"N", child));
    EXPECT_FALSE(node.TakeChildren(u"M", children));
    EXPECT_EQ(children.size(), 3u);

    // Taking a child into its own ancestor keeps the child's content alive.
    CKivoProjectSettings tree = ReadBody(u"<N index=\"0\">\n<M index=\"0\">\n<c value=\"3\"/>\n</M>\n</N>\n");
    ASSERT_TRUE(tree.TakeChild(u"N", tree));
    EXPECT_EQ(Describe(tree), R"({M:[{c="3"}]})");
}

TEST(CKivoProjectSettingsChildren, TheThreeMapsAreIndependent)
{
    CKivoProjectSettings node = ReadBody(u"<x value=\"v\"/>\n<x size=\"1\"> w </x>\n<x index=\"0\">\n</x>\n");
    EXPECT_EQ(Describe(node), R"({x="v" x[w] x:[{}]})");
    node.Clear();
    EXPECT_EQ(Describe(node), "{}");
}

// --- copies and moves -------------------------------------------------------

TEST(CKivoProjectSettingsCopies, CopiesAreDeepAndAssignmentToItselfKeepsAll)
{
    CKivoProjectSettings original = ReadBody(ThreeChildren + u"<a value=\"1\"/>\n<L size=\"1\"> w </L>\n");
    const std::string before = Describe(original);
    CKivoProjectSettings copy(original);
    CKivoProjectSettings assigned;
    assigned.SetValue(u"gone", 1);
    assigned = original;
    original.SetChild(u"N", CKivoProjectSettings());
    original.SetValue(u"a", 2);
    EXPECT_EQ(Describe(copy), before);
    EXPECT_EQ(Describe(assigned), before);

    CKivoProjectSettings& alias = copy;
    copy = alias;
    EXPECT_EQ(Describe(copy), before);
}

TEST(CKivoProjectSettingsCopies, MoveAssignmentTakesTheMapsAndEmptiesTheSource)
{
    CKivoProjectSettings source = ReadBody(ThreeChildren);
    const std::string before = Describe(source);
    CKivoProjectSettings target = NodeWithValue(u"gone", u"1");
    target = std::move(source);
    EXPECT_EQ(Describe(target), before);
    EXPECT_EQ(Describe(source), "{}"); // NOLINT(bugprone-use-after-move)

    CKivoProjectSettings& alias = target;
    target = std::move(alias);
    EXPECT_EQ(Describe(target), before);
}

// --- numeric locale -----------------------------------------------------------

// Each test starts under OtherLocale and ends with LC_NUMERIC as it found it.
class CKivoProjectSettingsLocale : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_other.Active) << OtherLocale << " is missing"; }

private:
    NumericLocale m_other{OtherLocale};
};

TEST_F(CKivoProjectSettingsLocale, ARootMadeUnderAnotherLocaleSwitchesToCAndRestores)
{
    {
        CKivoProjectSettings root;
        EXPECT_EQ(NumericLocale::Current(), "C");
        EXPECT_EQ(root.SavedNumericLocale(), OtherLocale);

        // Nodes made meanwhile, by hand or by the reader, save nothing.
        CKivoProjectSettings working;
        EXPECT_EQ(working.SavedNumericLocale(), "");
        const CKivoProjectSettings read = ReadBody(ThreeChildren);
        EXPECT_EQ(read.SavedNumericLocale(), "");
        for (const CKivoProjectSettings& child : read.Children().at(CKivoString(u"N"))) {
            EXPECT_EQ(child.SavedNumericLocale(), "");
        }

        // Copies and Clear keep the duty where it is.
        const CKivoProjectSettings copy(root);
        EXPECT_EQ(copy.SavedNumericLocale(), "");
        root.Clear();
        EXPECT_EQ(root.SavedNumericLocale(), OtherLocale);
    }
    EXPECT_EQ(NumericLocale::Current(), OtherLocale);
}

TEST_F(CKivoProjectSettingsLocale, ANodeMadeUnderCLeavesTheLocaleAlone)
{
    NumericLocale c("C");
    {
        CKivoProjectSettings node;
        EXPECT_EQ(node.SavedNumericLocale(), "");
        ASSERT_NE(std::setlocale(LC_NUMERIC, OtherLocale), nullptr);
    }
    EXPECT_EQ(NumericLocale::Current(), OtherLocale);
}

TEST_F(CKivoProjectSettingsLocale, MoveConstructionPassesTheRestoreToExactlyOneNode)
{
    {
        auto root = std::make_unique<CKivoProjectSettings>();
        root->SetValue(u"a", 1);
        CKivoProjectSettings moved(std::move(*root));
        EXPECT_EQ(moved.SavedNumericLocale(), OtherLocale);
        EXPECT_EQ(root->SavedNumericLocale(), "");
        EXPECT_EQ(Describe(moved), R"({a="1"})");
        EXPECT_EQ(Describe(*root), "{}");
        root.reset();
        EXPECT_EQ(NumericLocale::Current(), "C") << "the emptied source restores nothing";
    }
    EXPECT_EQ(NumericLocale::Current(), OtherLocale);
}

TEST_F(CKivoProjectSettingsLocale, AssignmentsLeaveEachNodeItsOwnSavedName)
{
    {
        auto root = std::make_unique<CKivoProjectSettings>();
        root->SetValue(u"a", 1);
        {
            CKivoProjectSettings target;
            CKivoProjectSettings copyTarget;
            copyTarget = *root;
            target = std::move(*root);
            EXPECT_EQ(target.SavedNumericLocale(), "");
            EXPECT_EQ(copyTarget.SavedNumericLocale(), "");
            EXPECT_EQ(root->SavedNumericLocale(), OtherLocale);
            EXPECT_EQ(Describe(target), R"({a="1"})");
        }
        EXPECT_EQ(NumericLocale::Current(), "C");
        root.reset();
        EXPECT_EQ(NumericLocale::Current(), OtherLocale);
    }
}

TEST_F(CKivoProjectSettingsLocale, UnderACommaLocaleNumbersKeepTheDecimalPoint)
{
    NumericLocale comma("de_DE.UTF-8");
    if (!comma.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    {
        CKivoProjectSettings root;
        root.SetValue(u"d", 0.5);
        root.SetValue(u"e", WideString(u"2.25"));
        EXPECT_EQ(ValueOf(root, u"d"), u"0.5");
        double read = 0;
        EXPECT_TRUE(root.GetValue(u"e", read));
        EXPECT_EQ(read, 2.25);
    }
    EXPECT_EQ(NumericLocale::Current(), "de_DE.UTF-8");
}

} // namespace

// --- memory: what leaves a tree, what enters it ---------------------------------

namespace {

const WideString Nested = u"<a value=\"1\"/>\n<L size=\"2\"> p q </L>\n"
                          u"<N index=\"0\">\n<b value=\"2\"/>\n<M index=\"0\">\n<c value=\"3\"/>\n</M>\n</N>\n";

} // namespace

TEST(CKivoProjectSettingsMemory, NodesThatLeaveATreeOutliveItsRoot)
{
    CKivoProjectSettings child;
    std::vector<CKivoProjectSettings> children;
    CKivoProjectSettings taken;
    std::vector<CKivoProjectSettings> takenList;
    CKivoProjectSettings moved;
    {
        auto root = std::make_unique<CKivoProjectSettings>(ReadBody(Nested));
        ASSERT_TRUE(root->GetChild(u"N", child));
        ASSERT_TRUE(root->GetChildren(u"N", children));
        const CKivoProjectSettings copy(*root);
        ASSERT_TRUE(root->TakeChild(u"N", taken));
        ASSERT_TRUE(root->TakeChildren(u"N", takenList));
        moved = std::move(*root);
        root.reset();
        EXPECT_EQ(Describe(copy), R"({a="1" L[p,q] N:[{b="2" M:[{c="3"}]}]})");
    }
    EXPECT_EQ(Describe(child), R"({b="2" M:[{c="3"}]})");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Describe(children[0]), R"({b="2" M:[{c="3"}]})");
    EXPECT_EQ(Describe(taken), R"({b="2" M:[{c="3"}]})");
    ASSERT_EQ(takenList.size(), 1u);
    EXPECT_EQ(Describe(takenList[0]), "{}") << "TakeChild left an empty node in place";
    EXPECT_EQ(Describe(moved), R"({a="1" L[p,q] N:[]})");
    // What left can still be changed and grows in memory it holds.
    taken.SetValue(u"b", WideString(u"a longer text than before"));
    children[0].SetChild(u"X", child);
    EXPECT_EQ(Describe(taken), R"({b="a longer text than before" M:[{c="3"}]})");
    EXPECT_EQ(Describe(children[0]), R"({b="2" M:[{c="3"}] X:[{b="2" M:[{c="3"}]}]})");
}

TEST(CKivoProjectSettingsMemory, ANodeStoredIntoAnotherTreeIsItsOwnThere)
{
    CKivoProjectSettings target = ReadBody(u"<t value=\"0\"/>\n");
    {
        auto source = std::make_unique<CKivoProjectSettings>(ReadBody(Nested));
        CKivoProjectSettings part;
        ASSERT_TRUE(source->GetChild(u"N", part));
        target.SetChild(u"Copied", *source);
        target.SetChild(u"Part", std::move(part));
        std::vector<CKivoProjectSettings> list;
        ASSERT_TRUE(source->TakeChildren(u"N", list));
        target.SetChildren(u"Moved", std::move(list));
        // A root that alone holds its memory brings it along when moved in.
        CKivoProjectSettings alone = ReadBody(u"<z value=\"9\"/>\n");
        target.SetChild(u"Alone", std::move(alone));
        source.reset();
    }
    EXPECT_EQ(Describe(target), R"({t="0" Alone:[{z="9"}] Copied:[{a="1" L[p,q] N:[{b="2" M:[{c="3"}]}]}] )"
                                R"(Moved:[{b="2" M:[{c="3"}]}] Part:[{b="2" M:[{c="3"}]}]})");
    // Nodes brought along write into the target's memory from now on.
    CKivoProjectSettings changed;
    ASSERT_TRUE(target.GetChild(u"Alone", changed));
    changed.SetValue(u"y", 1);
    target.SetChild(u"Alone", changed);
    CKivoProjectSettings readBack;
    ASSERT_TRUE(target.GetChild(u"Alone", readBack));
    EXPECT_EQ(Describe(readBack), R"({y="1" z="9"})");
}

TEST(CKivoProjectSettingsMemory, AssignmentsFromItselfOrItsOwnSubtreeKeepTheContent)
{
    CKivoProjectSettings tree = ReadBody(Nested);
    CKivoProjectSettings& alias = tree;
    tree = alias;
    tree = std::move(alias);
    EXPECT_EQ(Describe(tree), R"({a="1" L[p,q] N:[{b="2" M:[{c="3"}]}]})");

    const CKivoProjectSettings& inner = tree.Children().at(CKivoString(u"N")).front();
    tree = inner;
    EXPECT_EQ(Describe(tree), R"({b="2" M:[{c="3"}]})");
    // As the rule has it: the list and its empty first element are made,
    // then the node, which now holds them, is copied into that element.
    tree.SetChild(u"Self", tree);
    EXPECT_EQ(Describe(tree), R"({b="2" M:[{c="3"}] Self:[{b="2" M:[{c="3"}] Self:[{}]}]})");
    ASSERT_TRUE(tree.TakeChild(u"M", tree));
    EXPECT_EQ(Describe(tree), R"({c="3"})");
}

TEST(CKivoProjectSettingsMemory, ClearAndReleaseGiveTheMemoryBack)
{
    CKivoProjectSettings tree = ReadBody(Nested);
    EXPECT_GT(tree.MemoryBytes(), 0u);
    CKivoProjectSettings sharing;
    ASSERT_TRUE(tree.TakeChild(u"N", sharing));
    const std::size_t held = tree.MemoryBytes();
    // Another node still uses the memory: the cleared tree lets go of its
    // share, and the other keeps all of it.
    tree.Clear();
    EXPECT_EQ(tree.MemoryBytes(), 0u);
    EXPECT_EQ(Describe(tree), "{}");
    EXPECT_EQ(sharing.MemoryBytes(), held);
    EXPECT_EQ(Describe(sharing), R"({b="2" M:[{c="3"}]})");
    // The last holder's Clear gives it back.
    sharing.Clear();
    EXPECT_EQ(sharing.MemoryBytes(), 0u);
}

TEST(CKivoProjectSettingsMemory, NamesOutOfOrderAreSortedWithTheLastValueWinning)
{
    const CKivoProjectSettings tree =
        ReadBody(u"<z value=\"1\"/>\n<a value=\"2\"/>\n<m value=\"3\"/>\n<a value=\"4\"/>\n"
                 u"<Y size=\"1\"> y </Y>\n<B size=\"1\"> b </B>\n<Y size=\"1\"> w </Y>\n"
                 u"<Q index=\"1\">\n</Q>\n<C index=\"0\">\n</C>\n<Q index=\"0\">\n<q value=\"0\"/>\n</Q>\n");
    EXPECT_EQ(Describe(tree), R"({a="4" m="3" z="1" B[b] Y[y,w] C:[{}] Q:[{q="0"} {}]})");
    // The maps are sorted: lookups find every entry.
    WideString text;
    EXPECT_TRUE(tree.GetValue(u"m", text));
    std::vector<WideString> words;
    EXPECT_TRUE(tree.GetArray(u"Y", words));
    EXPECT_EQ(words, (std::vector<WideString>{u"y", u"w"}));
}

TEST(CKivoProjectSettingsMemory, TakeChildrenIfClosesUpTheOthersInOrder)
{
    CKivoProjectSettings tree = ReadBody(ThreeChildren + u"<N index=\"3\">\n<v value=\"3\"/>\n</N>\n");
    CKivoProjectSettings kept = CKivoProjectSettings::InMemoryOf(tree);
    std::vector<std::string> seen;
    EXPECT_TRUE(tree.TakeChildrenIf(u"N", [&](CKivoProjectSettings& child) {
        seen.push_back(Describe(child));
        if (seen.size() % 2 == 0) {
            return false;
        }
        kept.SetChild(u"K", std::move(child));
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{R"({v="0"})", R"({v="1"})", R"({v="2"})", R"({v="3"})"}));
    EXPECT_EQ(Describe(tree), R"({N:[{v="1"} {v="3"}]})");
    EXPECT_EQ(Describe(kept), R"({K:[{v="2"}]})");
    EXPECT_FALSE(tree.TakeChildrenIf(u"M", [](CKivoProjectSettings&) { return true; }));

    // A take that throws leaves every child it did not take.
    EXPECT_THROW(tree.TakeChildrenIf(u"N",
                                     [](CKivoProjectSettings& child) -> bool {
                                         if (child.Values().find(u"v")->second == u"3") {
                                             throw std::runtime_error("stop");
                                         }
                                         return true;
                                     }),
                 std::runtime_error);
    EXPECT_EQ(Describe(tree), R"({N:[{v="3"}]})");
}
