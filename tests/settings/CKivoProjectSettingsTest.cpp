/*
 * Builds settings nodes by hand or from XML text, changes them and compares their printed form. A
 * node holds three maps, for values, arrays and lists of child nodes, and getters report through
 * their result whether a name was found. The children and copy tests fix when content is copied,
 * moved or left behind as an empty node. The locale tests follow the saved LC_NUMERIC name, which
 * one node at a time must carry and restore when it is destroyed. The memory tests destroy, clear
 * or overwrite trees whose parts are still in use elsewhere and check that those parts keep their
 * content.
 */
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

// A name other than "C" on every machine we run on, so a root made under it
// shows the switch and the restore.
constexpr const char* OtherLocale = TestSupport::OtherLocaleName;

// Builds a node with a single text value. The text is taken up to its first NUL, so a value with a
// NUL inside has to be set with an explicit length.
CKivoProjectSettings NodeWithValue(const WideChar* name, const WideChar* text)
{
    CKivoProjectSettings node;
    node.SetValue(name, WideString(text));
    return node;
}

// Relies on the getter leaving its output alone when the name is missing. The result "<absent>"
// therefore differs from an existing but empty value, which gives "".
WideString ValueOf(const CKivoProjectSettings& node, const WideChar* name)
{
    WideString text = TANDREL_TEXT("<absent>");
    node.GetValue(name, text);
    return text;
}

// --- values -------------------------------------------------------------

TEST(CKivoProjectSettingsValues, WideStringGetterCopiesOrLeavesTheOutput)
{
    const CKivoProjectSettings node = ReadBody(TANDREL_TEXT("<a value=\"x y\"/>\n<e value=\"\"/>\n"));
    WideString out = TANDREL_TEXT("old");
    EXPECT_TRUE(node.GetValue(TANDREL_TEXT("a"), out));
    EXPECT_EQ(out, TANDREL_TEXT("x y"));
    EXPECT_TRUE(node.GetValue(TANDREL_TEXT("e"), out));
    EXPECT_EQ(out, TANDREL_TEXT(""));
    // The last read left an empty string, so the old text is put back to make an unwanted change
    // visible.
    out = TANDREL_TEXT("old");
    EXPECT_FALSE(node.GetValue(TANDREL_TEXT("b"), out));
    EXPECT_EQ(out, TANDREL_TEXT("old"));
    EXPECT_FALSE(node.GetValue(TANDREL_TEXT("A"), out)) << "names match case-sensitively";
}

TEST(CKivoProjectSettingsValues, KivoStringGetterClearsTheOutputFirst)
{
    CKivoProjectSettings node;
    // The length 5 carries the NUL and the "cd" after it into the node. A CKivoString read from it
    // ends at the NUL, so two units come back.
    node.SetValue(TANDREL_TEXT("a"), WideString(TANDREL_TEXT("ab\0cd"), 5));
    CKivoString out(TANDREL_TEXT("old"));
    EXPECT_TRUE(node.GetValue(TANDREL_TEXT("a"), out));
    EXPECT_EQ(out.ToWideString(), TANDREL_TEXT("ab")) << "up to the first NUL";
    out = CKivoString(TANDREL_TEXT("old"));
    // Unlike the WideString getter, this one empties its output even when it returns false, so a
    // default set before the call is lost.
    EXPECT_FALSE(node.GetValue(TANDREL_TEXT("missing"), out));
    EXPECT_TRUE(out.empty());
}

struct IntegerTextCase {
    const WideChar* text;
    bool converts;
    // Checked for texts that convert; rows that do not convert hold a 0 here that is not compared.
    std::int32_t value;
};

class CKivoProjectSettingsIntegerText : public testing::TestWithParam<IntegerTextCase> {};

TEST_P(CKivoProjectSettingsIntegerText, ConvertsOnlyAWholeDecimalText)
{
    CKivoProjectSettings node;
    node.SetValue(TANDREL_TEXT("n"), WideString(GetParam().text));
    // No row expects 77, so finding it afterwards proves that a failed conversion wrote nothing.
    std::int32_t out = 77;
    EXPECT_EQ(node.GetValue(TANDREL_TEXT("n"), out), GetParam().converts);
    EXPECT_EQ(out, GetParam().converts ? GetParam().value : 77);
}

// The limits of 32 bits are met from both sides: 2147483647 and -2147483648 convert, and one step
// beyond each fails instead of wrapping or being clamped. A sign is accepted, but a sign without
// digits, a space on either side, a fraction, an exponent or a hex prefix is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, CKivoProjectSettingsIntegerText,
    testing::Values(IntegerTextCase{TANDREL_TEXT("12"), true, 12}, IntegerTextCase{TANDREL_TEXT("+12"), true, 12},
                    IntegerTextCase{TANDREL_TEXT("-12"), true, -12}, IntegerTextCase{TANDREL_TEXT("0"), true, 0},
                    IntegerTextCase{TANDREL_TEXT("2147483647"), true, INT32_MAX},
                    IntegerTextCase{TANDREL_TEXT("-2147483648"), true, INT32_MIN},
                    IntegerTextCase{TANDREL_TEXT(" 12"), false, 0}, IntegerTextCase{TANDREL_TEXT("12 "), false, 0},
                    IntegerTextCase{TANDREL_TEXT("12.0"), false, 0}, IntegerTextCase{TANDREL_TEXT(""), false, 0},
                    IntegerTextCase{TANDREL_TEXT("abc"), false, 0}, IntegerTextCase{TANDREL_TEXT("1e3"), false, 0},
                    IntegerTextCase{TANDREL_TEXT("0x10"), false, 0}, IntegerTextCase{TANDREL_TEXT("+"), false, 0},
                    IntegerTextCase{TANDREL_TEXT("2147483648"), false, 0},
                    IntegerTextCase{TANDREL_TEXT("-2147483649"), false, 0},
                    // Digits outside ASCII (fullwidth one, two) are not digits.
                    IntegerTextCase{TANDREL_TEXT("\uff11\uff12"), false, 0}));

struct DoubleTextCase {
    const WideChar* text;
    bool converts;
    double value; // NaN: any NaN of the given sign
};

class CKivoProjectSettingsDoubleText : public testing::TestWithParam<DoubleTextCase> {};

TEST_P(CKivoProjectSettingsDoubleText, ConvertsAWholeNumberText)
{
    CKivoProjectSettings node;
    node.SetValue(TANDREL_TEXT("d"), WideString(GetParam().text));
    double out = 7.5;
    // Stops the test on a mismatch, because the branches below trust the table about whether out
    // was written.
    ASSERT_EQ(node.GetValue(TANDREL_TEXT("d"), out), GetParam().converts);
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

// The long texts are what the setter writes for 0.1 and 1e-05, and reading them must give exactly
// the same double. "1,5" fails as a whole; it is not read as 1 up to the comma.
INSTANTIATE_TEST_SUITE_P(
    Texts, CKivoProjectSettingsDoubleText,
    testing::Values(DoubleTextCase{TANDREL_TEXT("0.5"), true, 0.5}, DoubleTextCase{TANDREL_TEXT("-3"), true, -3.0},
                    DoubleTextCase{TANDREL_TEXT("0.10000000000000001"), true, 0.1},
                    DoubleTextCase{TANDREL_TEXT("1.0000000000000001e-05"), true, 1e-05},
                    DoubleTextCase{TANDREL_TEXT("nan"), true, NaN}, DoubleTextCase{TANDREL_TEXT("-nan"), true, -NaN},
                    DoubleTextCase{TANDREL_TEXT("inf"), true, Inf}, DoubleTextCase{TANDREL_TEXT("-inf"), true, -Inf},
                    DoubleTextCase{TANDREL_TEXT(""), false, 0}, DoubleTextCase{TANDREL_TEXT(" 1"), false, 0},
                    DoubleTextCase{TANDREL_TEXT("1,5"), false, 0}, DoubleTextCase{TANDREL_TEXT("abc"), false, 0},
                    DoubleTextCase{TANDREL_TEXT("0.5\u00a0"), false, 0}));

TEST(CKivoProjectSettingsValues, TypedGetterOnAnAbsentNameLeavesTheOutput)
{
    const CKivoProjectSettings node;
    std::int32_t integer = 77;
    double real = 7.5;
    EXPECT_FALSE(node.GetValue(TANDREL_TEXT("n"), integer));
    EXPECT_FALSE(node.GetValue(TANDREL_TEXT("n"), real));
    EXPECT_EQ(integer, 77);
    EXPECT_EQ(real, 7.5);
}

// Stores a value and reads it back as text, which shows the exact form a setter chose for the type
// T.
template <class T> WideString TextOf(const T& value)
{
    CKivoProjectSettings node;
    node.SetValue(TANDREL_TEXT("v"), value);
    return ValueOf(node, TANDREL_TEXT("v"));
}

TEST(CKivoProjectSettingsValues, SetterStoresTheTextFormsOfNumbers)
{
    EXPECT_EQ(TextOf(0.5), TANDREL_TEXT("0.5"));
    EXPECT_EQ(TextOf(1.0), TANDREL_TEXT("1"));
    EXPECT_EQ(TextOf(0.1), TANDREL_TEXT("0.10000000000000001"));
    EXPECT_EQ(TextOf(1e-05), TANDREL_TEXT("1.0000000000000001e-05"));
    EXPECT_EQ(TextOf(NaN), TANDREL_TEXT("nan"));
    EXPECT_EQ(TextOf(-NaN), TANDREL_TEXT("-nan"));
    EXPECT_EQ(TextOf(Inf), TANDREL_TEXT("inf"));
    EXPECT_EQ(TextOf(-Inf), TANDREL_TEXT("-inf"));
    EXPECT_EQ(TextOf(-3), TANDREL_TEXT("-3"));
    EXPECT_EQ(TextOf(0), TANDREL_TEXT("0"));
    EXPECT_EQ(TextOf(INT32_MIN), TANDREL_TEXT("-2147483648"));
    EXPECT_EQ(TextOf(std::numeric_limits<long long>::max()), TANDREL_TEXT("9223372036854775807"));
    EXPECT_EQ(TextOf(std::numeric_limits<unsigned long long>::max()), TANDREL_TEXT("18446744073709551615"));
    EXPECT_EQ(TextOf(static_cast<unsigned short>(65535)), TANDREL_TEXT("65535"));
    EXPECT_EQ(TextOf(WideString(TANDREL_TEXT(" a\"<&> \u8000"))), TANDREL_TEXT(" a\"<&> \u8000"))
        << "text is stored unchanged";
}

TEST(CKivoProjectSettingsValues, SetterCreatesOrOverwrites)
{
    CKivoProjectSettings node;
    node.SetValue(TANDREL_TEXT("a"), WideString(TANDREL_TEXT("1")));
    // The name already exists as text; storing a number under it replaces that entry and does not
    // add a second one.
    node.SetValue(TANDREL_TEXT("a"), 2);
    // An empty text is a real entry, printed as b="", and differs from a name that was never set.
    node.SetValue(TANDREL_TEXT("b"), WideString());
    EXPECT_EQ(Describe(node), R"({a="2" b=""})");
}

// --- arrays ---------------------------------------------------------------

TEST(CKivoProjectSettingsArrays, GettersReplaceTheOutputOrLeaveIt)
{
    // The spaces around and between the words separate them and are not part of them. E exists
    // with no words, which lets the test tell an empty list from a missing one.
    const CKivoProjectSettings node = ReadBody(TANDREL_TEXT("<L size=\"2\"> p q </L>\n<E size=\"0\"> </E>\n"));
    std::vector<WideString> words = {TANDREL_TEXT("old")};
    EXPECT_TRUE(node.GetArray(TANDREL_TEXT("L"), words));
    EXPECT_EQ(words, (std::vector<WideString>{TANDREL_TEXT("p"), TANDREL_TEXT("q")}));
    // An existing empty list is a success and clears the output; the missing name below fails and
    // keeps the old word.
    EXPECT_TRUE(node.GetArray(TANDREL_TEXT("E"), words));
    EXPECT_TRUE(words.empty());
    words = {TANDREL_TEXT("old")};
    EXPECT_FALSE(node.GetArray(TANDREL_TEXT("M"), words));
    EXPECT_EQ(words, std::vector<WideString>{TANDREL_TEXT("old")});

    std::vector<CKivoString> names = {CKivoString(TANDREL_TEXT("old"))};
    EXPECT_TRUE(node.GetArray(TANDREL_TEXT("L"), names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].ToWideString(), TANDREL_TEXT("q"));
    names = {CKivoString(TANDREL_TEXT("old"))};
    // The CKivoString array getter keeps its output for a missing name, although the single
    // CKivoString getter empties it.
    EXPECT_FALSE(node.GetArray(TANDREL_TEXT("M"), names));
    ASSERT_EQ(names.size(), 1u);
}

struct IntegerArrayCase {
    std::vector<WideString> words;
    bool converts;
    // On failure this is the part converted before the bad word, not the old content of the
    // output.
    std::vector<std::int32_t> expected;
};

class CKivoProjectSettingsIntegerArray : public testing::TestWithParam<IntegerArrayCase> {};

TEST_P(CKivoProjectSettingsIntegerArray, ConvertsUpToTheFirstBadWord)
{
    CKivoProjectSettings node;
    node.SetArray(TANDREL_TEXT("L"), GetParam().words);
    // Five old elements, more than any row expects, so leftovers would show both after a success
    // and after a failure.
    std::vector<std::int32_t> out = {99, 98, 97, 96, 95};
    EXPECT_EQ(node.GetArray(TANDREL_TEXT("L"), out), GetParam().converts);
    EXPECT_EQ(out, GetParam().expected);
}

// In the first row 1 and 2 are converted, "x" stops the loop with false, and the 4 after it is not
// reached, which leaves {1, 2}. An empty list converts to an empty result with true. An empty word
// or a number beyond 32 bits counts as bad.
INSTANTIATE_TEST_SUITE_P(
    Words, CKivoProjectSettingsIntegerArray,
    testing::Values(
        IntegerArrayCase{{TANDREL_TEXT("1"), TANDREL_TEXT("2"), TANDREL_TEXT("x"), TANDREL_TEXT("4")}, false, {1, 2}},
        IntegerArrayCase{{TANDREL_TEXT("1"), TANDREL_TEXT("-2"), TANDREL_TEXT("+3")}, true, {1, -2, 3}},
        IntegerArrayCase{{}, true, {}}, IntegerArrayCase{{TANDREL_TEXT("2147483648")}, false, {}},
        IntegerArrayCase{{TANDREL_TEXT("7"), TANDREL_TEXT("")}, false, {7}}));

TEST(CKivoProjectSettingsArrays, IntegerGetterOnAnAbsentNameLeavesTheOutput)
{
    const CKivoProjectSettings node;
    std::vector<std::int32_t> out = {5};
    // A missing name fails before the output is touched. That differs from a list with a bad first
    // word, which also returns false but leaves the output empty.
    EXPECT_FALSE(node.GetArray(TANDREL_TEXT("L"), out));
    EXPECT_EQ(out, std::vector<std::int32_t>{5});
}

TEST(CKivoProjectSettingsArrays, SettersReplaceTheWholeList)
{
    CKivoProjectSettings node = ReadBody(TANDREL_TEXT("<K size=\"3\"> a b c </K>\n<I size=\"1\"> 9 </I>\n"));
    node.SetArray(TANDREL_TEXT("K"), std::vector<CKivoString>{CKivoString(TANDREL_TEXT("x"))});
    node.SetArray(TANDREL_TEXT("I"), std::vector<std::int32_t>{-1, 0, INT32_MAX});
    node.SetArray(TANDREL_TEXT("N"),
                  std::vector<CKivoString>{CKivoString(TANDREL_TEXT("n1")), CKivoString(TANDREL_TEXT("n2"))});
    // N did not exist and is created. The names print in sorted order, I, K, N, not in the order
    // they were set.
    EXPECT_EQ(Describe(node), "{I[-1,0,2147483647] K[x] N[n1,n2]}");

    // An empty input leaves an existing, empty entry.
    node.SetArray(TANDREL_TEXT("K"), std::vector<CKivoString>{});
    node.SetArray(TANDREL_TEXT("I"), std::vector<std::int32_t>{});
    EXPECT_EQ(Describe(node), "{I[] K[] N[n1,n2]}");
}

// --- children -------------------------------------------------------------

const WideString ThreeChildren = TANDREL_TEXT("<N index=\"0\">\n<v value=\"0\"/>\n</N>\n")
    TANDREL_TEXT("<N index=\"1\">\n<v value=\"1\"/>\n</N>\n") TANDREL_TEXT("<N index=\"2\">\n<v value=\"2\"/>\n</N>\n");

TEST(CKivoProjectSettingsChildren, GetChildCopiesTheFirstChild)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    // Creates the name with a list of no children, which the getters must treat differently from a
    // name that does not exist.
    node.SetChildren(TANDREL_TEXT("E"), {});
    CKivoProjectSettings child = NodeWithValue(TANDREL_TEXT("old"), TANDREL_TEXT("1"));
    EXPECT_TRUE(node.GetChild(TANDREL_TEXT("N"), child));
    EXPECT_EQ(Describe(child), R"({v="0"})");

    // The successful call above replaced the content, so an old value is set again before the two
    // calls that must leave it alone.
    child = NodeWithValue(TANDREL_TEXT("old"), TANDREL_TEXT("1"));
    EXPECT_FALSE(node.GetChild(TANDREL_TEXT("E"), child)) << "an existing but empty list has no first child";
    EXPECT_FALSE(node.GetChild(TANDREL_TEXT("M"), child));
    EXPECT_EQ(Describe(child), R"({old="1"})");

    // The copy is independent of the tree.
    ASSERT_TRUE(node.GetChild(TANDREL_TEXT("N"), child));
    child.SetValue(TANDREL_TEXT("v"), WideString(TANDREL_TEXT("changed")));
    EXPECT_EQ(Describe(node), R"({E:[] N:[{v="0"} {v="1"} {v="2"}]})");
}

TEST(CKivoProjectSettingsChildren, GetChildrenCopiesTheWholeList)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    node.SetChildren(TANDREL_TEXT("E"), {});
    std::vector<CKivoProjectSettings> children(1);
    EXPECT_TRUE(node.GetChildren(TANDREL_TEXT("N"), children));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(Describe(children[2]), R"({v="2"})");
    // The whole-list getter succeeds for an empty list and clears the output, whereas GetChild
    // returns false for the same name because there is no first element to copy.
    EXPECT_TRUE(node.GetChildren(TANDREL_TEXT("E"), children));
    EXPECT_TRUE(children.empty());

    children.resize(2);
    EXPECT_FALSE(node.GetChildren(TANDREL_TEXT("M"), children));
    EXPECT_EQ(children.size(), 2u);
}

TEST(CKivoProjectSettingsChildren, SetChildReplacesOnlyTheFirst)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    // Three starting points are tried: a list of three where the first child is replaced, a
    // missing name where a list of one is made, and an empty list that gains its first child.
    node.SetChild(TANDREL_TEXT("N"), NodeWithValue(TANDREL_TEXT("w"), TANDREL_TEXT("new")));
    node.SetChild(TANDREL_TEXT("M"), NodeWithValue(TANDREL_TEXT("w"), TANDREL_TEXT("m")));
    node.SetChildren(TANDREL_TEXT("E"), {});
    const CKivoProjectSettings given = NodeWithValue(TANDREL_TEXT("w"), TANDREL_TEXT("e"));
    node.SetChild(TANDREL_TEXT("E"), given);
    EXPECT_EQ(Describe(node), R"({E:[{w="e"}] M:[{w="m"}] N:[{w="new"} {v="1"} {v="2"}]})");
    // The node passed in was copied, so it still holds its value after being stored.
    EXPECT_EQ(Describe(given), R"({w="e"})");
}

TEST(CKivoProjectSettingsChildren, SetChildrenReplacesTheList)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    std::vector<CKivoProjectSettings> list(2);
    list[1].SetValue(TANDREL_TEXT("w"), 1);
    node.SetChildren(TANDREL_TEXT("N"), list);
    // Changes the caller's list after it was stored. The node must still print w="1", which shows
    // that it holds its own copies.
    list[1].SetValue(TANDREL_TEXT("w"), 2);
    EXPECT_EQ(Describe(node), R"({N:[{} {w="1"}]})");

    node.SetChildren(TANDREL_TEXT("N"), std::move(list));
    EXPECT_TRUE(list.empty()); // NOLINT(bugprone-use-after-move): the moving form empties it
    EXPECT_EQ(Describe(node), R"({N:[{} {w="2"}]})");
}

TEST(CKivoProjectSettingsChildren, StoringANodeIntoItselfCopiesItFirst)
{
    CKivoProjectSettings node = ReadBody(TANDREL_TEXT("<a value=\"1\"/>\n<N index=\"0\">\n<b value=\"2\"/>\n</N>\n"));
    // The node is source and owner of the target at once. The stored copy shows the state before
    // the call, with N holding b, so the result is one level deeper and does not contain itself.
    node.SetChild(TANDREL_TEXT("N"), node);
    EXPECT_EQ(Describe(node), R"({a="1" N:[{a="1" N:[{b="2"}]}]})");

    std::vector<CKivoProjectSettings> children;
    ASSERT_TRUE(node.GetChildren(TANDREL_TEXT("N"), children));
    node.SetChildren(TANDREL_TEXT("M"), children);
    // The output is the very node being read. Its first N child replaces all of its content,
    // including the M list added just before, so the child has to be kept alive until the
    // assignment is done.
    ASSERT_TRUE(node.GetChild(TANDREL_TEXT("N"), node));
    EXPECT_EQ(Describe(node), R"({a="1" N:[{b="2"}]})");
}

TEST(CKivoProjectSettingsChildren, TakeMovesOutAndLeavesTheListInPlace)
{
    CKivoProjectSettings node = ReadBody(ThreeChildren);
    CKivoProjectSettings child;
    EXPECT_TRUE(node.TakeChild(TANDREL_TEXT("N"), child));
    EXPECT_EQ(Describe(child), R"({v="0"})");
    // The taken child leaves an empty node at its place, so the children behind it keep their
    // indexes.
    EXPECT_EQ(Describe(node), R"({N:[{} {v="1"} {v="2"}]})");

    std::vector<CKivoProjectSettings> children;
    // The list taken here still has three nodes, the first being the one emptied by TakeChild.
    EXPECT_TRUE(node.TakeChildren(TANDREL_TEXT("N"), children));
    EXPECT_EQ(children.size(), 3u);
    // The name stays with an empty list, so a later TakeChild on it returns false just as GetChild
    // does.
    EXPECT_EQ(Describe(node), "{N:[]}");
    EXPECT_FALSE(node.TakeChild(TANDREL_TEXT("N"), child));
    EXPECT_FALSE(node.TakeChildren(TANDREL_TEXT("M"), children));
    EXPECT_EQ(children.size(), 3u);

    // Taking a child into its own ancestor keeps the child's content alive.
    CKivoProjectSettings tree =
        ReadBody(TANDREL_TEXT("<N index=\"0\">\n<M index=\"0\">\n<c value=\"3\"/>\n</M>\n</N>\n"));
    // The child is part of the tree that it overwrites. Dropping the old content before the child
    // is moved out would destroy it.
    ASSERT_TRUE(tree.TakeChild(TANDREL_TEXT("N"), tree));
    EXPECT_EQ(Describe(tree), R"({M:[{c="3"}]})");
}

TEST(CKivoProjectSettingsChildren, TheThreeMapsAreIndependent)
{
    CKivoProjectSettings node =
        ReadBody(TANDREL_TEXT("<x value=\"v\"/>\n<x size=\"1\"> w </x>\n<x index=\"0\">\n</x>\n"));
    // One name is used as a value, an array and a child list without conflict, since each kind has
    // its own map. The output lists values first, then arrays, then children.
    EXPECT_EQ(Describe(node), R"({x="v" x[w] x:[{}]})");
    node.Clear();
    EXPECT_EQ(Describe(node), "{}");
}

// --- copies and moves -------------------------------------------------------

TEST(CKivoProjectSettingsCopies, CopiesAreDeepAndAssignmentToItselfKeepsAll)
{
    CKivoProjectSettings original = ReadBody(ThreeChildren + TANDREL_TEXT("<a value=\"1\"/>\n<L size=\"1\"> w </L>\n"));
    const std::string before = Describe(original);
    CKivoProjectSettings copy(original);
    CKivoProjectSettings assigned;
    // A value that the original lacks; it must be gone after the assignment, which replaces
    // content and does not merge it.
    assigned.SetValue(TANDREL_TEXT("gone"), 1);
    assigned = original;
    // Changes the original after both copies were made, once in a child and once at the top, so
    // that anything still shared with a copy would show in its printed form.
    original.SetChild(TANDREL_TEXT("N"), CKivoProjectSettings());
    original.SetValue(TANDREL_TEXT("a"), 2);
    EXPECT_EQ(Describe(copy), before);
    EXPECT_EQ(Describe(assigned), before);

    CKivoProjectSettings& alias = copy;
    // Source and target are the same node here, so clearing the target first would lose
    // everything.
    copy = alias;
    EXPECT_EQ(Describe(copy), before);
}

TEST(CKivoProjectSettingsCopies, MoveAssignmentTakesTheMapsAndEmptiesTheSource)
{
    CKivoProjectSettings source = ReadBody(ThreeChildren);
    const std::string before = Describe(source);
    CKivoProjectSettings target = NodeWithValue(TANDREL_TEXT("gone"), TANDREL_TEXT("1"));
    target = std::move(source);
    EXPECT_EQ(Describe(target), before);
    // The source is left as a usable, empty node, so printing it is well defined.
    EXPECT_EQ(Describe(source), "{}"); // NOLINT(bugprone-use-after-move)

    CKivoProjectSettings& alias = target;
    // Moving a node onto itself must keep its content, although a move otherwise empties the
    // source.
    target = std::move(alias);
    EXPECT_EQ(Describe(target), before);
}

// --- numeric locale -----------------------------------------------------------

// Each test starts under OtherLocale and ends with LC_NUMERIC as it found it.
class CKivoProjectSettingsLocale : public testing::Test {
protected:
    // The test body does not run after a fatal failure here, so no test goes on under a locale
    // that could not be set.
    void SetUp() override { ASSERT_TRUE(m_other.Active) << OtherLocale << " is missing"; }

private:
    // Made before SetUp and destroyed after the test body, so nodes local to a test have restored
    // their locale before this one is put back.
    NumericLocale m_other{OtherLocale};
};

TEST_F(CKivoProjectSettingsLocale, ARootMadeUnderAnotherLocaleSwitchesToCAndRestores)
{
    {
        CKivoProjectSettings root;
        // Constructing the node already switched the process to "C"; the name it replaced is kept
        // in the node for its destructor.
        EXPECT_EQ(NumericLocale::Current(), "C");
        EXPECT_EQ(root.SavedNumericLocale(), OtherLocale);

        // Nodes made meanwhile, by hand or by the reader, save nothing.
        CKivoProjectSettings working;
        // LC_NUMERIC is "C" by now, so there is nothing to switch or remember. If this node saved
        // a name too, its destruction could bring the other locale back while root still needs
        // "C".
        EXPECT_EQ(working.SavedNumericLocale(), "");
        const CKivoProjectSettings read = ReadBody(ThreeChildren);
        EXPECT_EQ(read.SavedNumericLocale(), "");
        for (const CKivoProjectSettings& child : read.Children().at(CKivoString(TANDREL_TEXT("N")))) {
            EXPECT_EQ(child.SavedNumericLocale(), "");
        }

        // Copies and Clear keep the duty where it is.
        const CKivoProjectSettings copy(root);
        // A copy must not carry the saved name, or two nodes would restore the locale, the first
        // of them too early.
        EXPECT_EQ(copy.SavedNumericLocale(), "");
        root.Clear();
        // Clear removes the content only; the locale stays switched until root is destroyed.
        EXPECT_EQ(root.SavedNumericLocale(), OtherLocale);
    }
    // The inner block has ended and root with it, so its destructor has put the earlier locale
    // back.
    EXPECT_EQ(NumericLocale::Current(), OtherLocale);
}

TEST_F(CKivoProjectSettingsLocale, ANodeMadeUnderCLeavesTheLocaleAlone)
{
    NumericLocale c("C");
    {
        CKivoProjectSettings node;
        EXPECT_EQ(node.SavedNumericLocale(), "");
        // Changes the locale while the node is alive. The node saved no name, so its destructor
        // must leave this change in place and not go back to "C".
        ASSERT_NE(std::setlocale(LC_NUMERIC, OtherLocale), nullptr);
    }
    EXPECT_EQ(NumericLocale::Current(), OtherLocale);
}

TEST_F(CKivoProjectSettingsLocale, MoveConstructionPassesTheRestoreToExactlyOneNode)
{
    {
        // Held by pointer so that it can be destroyed before the node its content moves to.
        auto root = std::make_unique<CKivoProjectSettings>();
        root->SetValue(TANDREL_TEXT("a"), 1);
        CKivoProjectSettings moved(std::move(*root));
        EXPECT_EQ(moved.SavedNumericLocale(), OtherLocale);
        // The saved name moves along with the content and is cleared in the source. Otherwise both
        // destructors would restore, and the first would do so while moved is still in use.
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
        root->SetValue(TANDREL_TEXT("a"), 1);
        {
            // Both targets are made while root holds the locale at "C", so they save no name of
            // their own.
            CKivoProjectSettings target;
            CKivoProjectSettings copyTarget;
            copyTarget = *root;
            // Assignment by move takes the content but not the duty to restore, unlike
            // construction by move. Root is empty afterwards and still carries the saved name.
            target = std::move(*root);
            EXPECT_EQ(target.SavedNumericLocale(), "");
            EXPECT_EQ(copyTarget.SavedNumericLocale(), "");
            EXPECT_EQ(root->SavedNumericLocale(), OtherLocale);
            EXPECT_EQ(Describe(target), R"({a="1"})");
        }
        // Both targets are destroyed and the locale has not changed; it comes back when root is
        // destroyed below.
        EXPECT_EQ(NumericLocale::Current(), "C");
        root.reset();
        EXPECT_EQ(NumericLocale::Current(), OtherLocale);
    }
}

TEST_F(CKivoProjectSettingsLocale, UnderACommaLocaleNumbersKeepTheDecimalPoint)
{
    // Set on top of the fixture's locale, so this is the name root saves and has to restore.
    NumericLocale comma(TestSupport::CommaLocaleName);
    if (!comma.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    {
        CKivoProjectSettings root;
        // Both directions are tested: the number must be stored as "0.5" and not "0,5", and the
        // text "2.25" must be read in full and not stop at the point.
        root.SetValue(TANDREL_TEXT("d"), 0.5);
        root.SetValue(TANDREL_TEXT("e"), WideString(TANDREL_TEXT("2.25")));
        EXPECT_EQ(ValueOf(root, TANDREL_TEXT("d")), TANDREL_TEXT("0.5"));
        double read = 0;
        EXPECT_TRUE(root.GetValue(TANDREL_TEXT("e"), read));
        EXPECT_EQ(read, 2.25);
    }
    EXPECT_EQ(NumericLocale::Current(), TestSupport::CommaLocaleName);
}

} // namespace

// --- memory: what leaves a tree, what enters it ---------------------------------

namespace {

// One value, one array and a child that has a child itself, so a copy or move that misses a map or
// stops at the first level shows in the printed form.
const WideString Nested = TANDREL_TEXT("<a value=\"1\"/>\n<L size=\"2\"> p q </L>\n")
    TANDREL_TEXT("<N index=\"0\">\n<b value=\"2\"/>\n<M index=\"0\">\n<c value=\"3\"/>\n</M>\n</N>\n");

} // namespace

TEST(CKivoProjectSettingsMemory, NodesThatLeaveATreeOutliveItsRoot)
{
    // Declared outside the block so that they outlive root, from which all of their content comes.
    CKivoProjectSettings child;
    std::vector<CKivoProjectSettings> children;
    CKivoProjectSettings taken;
    std::vector<CKivoProjectSettings> takenList;
    CKivoProjectSettings moved;
    {
        auto root = std::make_unique<CKivoProjectSettings>(ReadBody(Nested));
        ASSERT_TRUE(root->GetChild(TANDREL_TEXT("N"), child));
        ASSERT_TRUE(root->GetChildren(TANDREL_TEXT("N"), children));
        // Made before anything is taken out, so it must still show the complete N child after the
        // takes, the move and the end of root.
        const CKivoProjectSettings copy(*root);
        ASSERT_TRUE(root->TakeChild(TANDREL_TEXT("N"), taken));
        ASSERT_TRUE(root->TakeChildren(TANDREL_TEXT("N"), takenList));
        // Order matters for what is left: TakeChild put an empty node at the front of N,
        // TakeChildren then removed that list, and the move gets the value, the array and the
        // empty N.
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
    taken.SetValue(TANDREL_TEXT("b"), WideString(TANDREL_TEXT("a longer text than before")));
    // Stores a node from outside under a node that has itself left the tree, so both must still be
    // able to take new content with root long gone.
    children[0].SetChild(TANDREL_TEXT("X"), child);
    EXPECT_EQ(Describe(taken), R"({b="a longer text than before" M:[{c="3"}]})");
    EXPECT_EQ(Describe(children[0]), R"({b="2" M:[{c="3"}] X:[{b="2" M:[{c="3"}]}]})");
}

TEST(CKivoProjectSettingsMemory, ANodeStoredIntoAnotherTreeIsItsOwnThere)
{
    CKivoProjectSettings target = ReadBody(TANDREL_TEXT("<t value=\"0\"/>\n"));
    {
        auto source = std::make_unique<CKivoProjectSettings>(ReadBody(Nested));
        CKivoProjectSettings part;
        ASSERT_TRUE(source->GetChild(TANDREL_TEXT("N"), part));
        // Four ways into the target are compared: a copied whole tree, a moved copy of a part, a
        // moved list taken from the source, and a moved root that was read separately.
        target.SetChild(TANDREL_TEXT("Copied"), *source);
        target.SetChild(TANDREL_TEXT("Part"), std::move(part));
        std::vector<CKivoProjectSettings> list;
        // Runs after the source was copied into the target, so the stored copy still has its N
        // child although the source has lost it.
        ASSERT_TRUE(source->TakeChildren(TANDREL_TEXT("N"), list));
        target.SetChildren(TANDREL_TEXT("Moved"), std::move(list));
        // A root that alone holds its memory brings it along when moved in.
        CKivoProjectSettings alone = ReadBody(TANDREL_TEXT("<z value=\"9\"/>\n"));
        target.SetChild(TANDREL_TEXT("Alone"), std::move(alone));
        // From here on the target must live without the source; anything it still borrowed from
        // there would be gone.
        source.reset();
    }
    EXPECT_EQ(Describe(target), R"({t="0" Alone:[{z="9"}] Copied:[{a="1" L[p,q] N:[{b="2" M:[{c="3"}]}]}] )"
                                R"(Moved:[{b="2" M:[{c="3"}]}] Part:[{b="2" M:[{c="3"}]}]})");
    // Nodes brought along write into the target's memory from now on.
    CKivoProjectSettings changed;
    ASSERT_TRUE(target.GetChild(TANDREL_TEXT("Alone"), changed));
    // The change is made on a copy, so the target gets the new value through the SetChild that
    // follows.
    changed.SetValue(TANDREL_TEXT("y"), 1);
    target.SetChild(TANDREL_TEXT("Alone"), changed);
    CKivoProjectSettings readBack;
    ASSERT_TRUE(target.GetChild(TANDREL_TEXT("Alone"), readBack));
    EXPECT_EQ(Describe(readBack), R"({y="1" z="9"})");
}

TEST(CKivoProjectSettingsMemory, AssignmentsFromItselfOrItsOwnSubtreeKeepTheContent)
{
    CKivoProjectSettings tree = ReadBody(Nested);
    CKivoProjectSettings& alias = tree;
    tree = alias;
    tree = std::move(alias);
    EXPECT_EQ(Describe(tree), R"({a="1" L[p,q] N:[{b="2" M:[{c="3"}]}]})");

    // A reference into the tree itself, so the source of the next assignment lies inside the
    // content being replaced. It has to be copied before the old content goes, and the reference
    // must not be used afterwards.
    const CKivoProjectSettings& inner = tree.Children().at(CKivoString(TANDREL_TEXT("N"))).front();
    tree = inner;
    EXPECT_EQ(Describe(tree), R"({b="2" M:[{c="3"}]})");
    // As the rule has it: the list and its empty first element are made,
    // then the node, which now holds them, is copied into that element.
    tree.SetChild(TANDREL_TEXT("Self"), tree);
    EXPECT_EQ(Describe(tree), R"({b="2" M:[{c="3"}] Self:[{b="2" M:[{c="3"}] Self:[{}]}]})");
    // Again the source lies inside the target: M's first child replaces the whole tree, and the
    // Self list goes with the old content.
    ASSERT_TRUE(tree.TakeChild(TANDREL_TEXT("M"), tree));
    EXPECT_EQ(Describe(tree), R"({c="3"})");
}

TEST(CKivoProjectSettingsMemory, ClearAndReleaseGiveTheMemoryBack)
{
    CKivoProjectSettings tree = ReadBody(Nested);
    EXPECT_GT(tree.MemoryBytes(), 0u);
    CKivoProjectSettings sharing;
    // The child leaves the tree but keeps using the same memory, so both nodes now hold a share of
    // it.
    ASSERT_TRUE(tree.TakeChild(TANDREL_TEXT("N"), sharing));
    // Read after the take, so it is the size both holders see, and the amount the remaining holder
    // must still report after the other is cleared.
    const std::size_t held = tree.MemoryBytes();
    // Another node still uses the memory: the cleared tree lets go of its
    // share, and the other keeps all of it.
    tree.Clear();
    // The tree reports 0 although the memory is still there, because it no longer has a part in
    // it.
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
        ReadBody(TANDREL_TEXT("<z value=\"1\"/>\n<a value=\"2\"/>\n<m value=\"3\"/>\n<a value=\"4\"/>\n")
                     TANDREL_TEXT("<Y size=\"1\"> y </Y>\n<B size=\"1\"> b </B>\n<Y size=\"1\"> w </Y>\n") TANDREL_TEXT(
                         "<Q index=\"1\">\n</Q>\n<C index=\"0\">\n</C>\n<Q index=\"0\">\n<q value=\"0\"/>\n</Q>\n"));
    // The two values for a leave 4, the later one. The two Y lists are joined in the order read,
    // giving y,w. The Q children are placed by their index, so the one read last comes first.
    EXPECT_EQ(Describe(tree), R"({a="4" m="3" z="1" B[b] Y[y,w] C:[{}] Q:[{q="0"} {}]})");
    // The maps are sorted: lookups find every entry.
    WideString text;
    EXPECT_TRUE(tree.GetValue(TANDREL_TEXT("m"), text));
    std::vector<WideString> words;
    EXPECT_TRUE(tree.GetArray(TANDREL_TEXT("Y"), words));
    EXPECT_EQ(words, (std::vector<WideString>{TANDREL_TEXT("y"), TANDREL_TEXT("w")}));
}

TEST(CKivoProjectSettingsMemory, TakeChildrenIfClosesUpTheOthersInOrder)
{
    CKivoProjectSettings tree = ReadBody(ThreeChildren + TANDREL_TEXT("<N index=\"3\">\n<v value=\"3\"/>\n</N>\n"));
    CKivoProjectSettings kept = CKivoProjectSettings::InMemoryOf(tree);
    std::vector<std::string> seen;
    EXPECT_TRUE(tree.TakeChildrenIf(TANDREL_TEXT("N"), [&](CKivoProjectSettings& child) {
        // Records every child in the order of the calls, which also gives the callback its count.
        // The size is already 1 for the first child, so the first and third are taken and the
        // second and fourth refused.
        seen.push_back(Describe(child));
        if (seen.size() % 2 == 0) {
            return false;
        }
        // The child is moved out during the call, before true tells the list to drop it. SetChild
        // replaces the first K child each time, so the child with v="2" overwrites the one with
        // v="0" and is the one left at the end.
        kept.SetChild(TANDREL_TEXT("K"), std::move(child));
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{R"({v="0"})", R"({v="1"})", R"({v="2"})", R"({v="3"})"}));
    // Unlike TakeChild, no empty nodes stay behind: the two refused children move up and keep
    // their order.
    EXPECT_EQ(Describe(tree), R"({N:[{v="1"} {v="3"}]})");
    EXPECT_EQ(Describe(kept), R"({K:[{v="2"}]})");
    // For a missing name the result is false even though the callback would accept every child.
    EXPECT_FALSE(tree.TakeChildrenIf(TANDREL_TEXT("M"), [](CKivoProjectSettings&) { return true; }));

    // A take that throws leaves every child it did not take.
    EXPECT_THROW(tree.TakeChildrenIf(TANDREL_TEXT("N"),
                                     [](CKivoProjectSettings& child) -> bool {
                                         // The list holds v="1" and v="3" at this point. The first
                                         // is accepted, the second raises the exception.
                                         if (child.Values().find(TANDREL_TEXT("v"))->second == TANDREL_TEXT("3")) {
                                             throw std::runtime_error("stop");
                                         }
                                         // Returning true is enough to remove the child from the
                                         // list, even though nothing was moved out of it here.
                                         return true;
                                     }),
                 std::runtime_error);
    // The child accepted before the exception stays removed, and the one that caused it is still
    // there with its content. The call is therefore not undone as a whole.
    EXPECT_EQ(Describe(tree), R"({N:[{v="3"}]})");
}
