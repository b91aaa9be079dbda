/*
 * Checks the string class CKivoString: its ordering, its construction from several kinds of text,
 * and its copies, moves and clearing. Short texts live inside the object and longer ones outside
 * it, so the length-based tests use sizes on both sides of CKivoString::InlineCapacity.
 * ExpectHolds compares the full content after each operation, and StoredInline tells which storage
 * is in use.
 */
#include <tandrelxml/platform/CKivoString.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tells the storage from the address alone: inline text starts within the bytes of the object
// itself, heap text outside them.
bool StoredInline(const CKivoString& s)
{
    const auto* object = reinterpret_cast<const unsigned char*>(&s);
    const auto* text = reinterpret_cast<const unsigned char*>(s.data());
    return text >= object && text < object + sizeof s;
}

// Text of the given length whose units all differ from their neighbours, so
// a copy that drops or shifts a unit shows.
WideString Text(std::size_t length)
{
    WideString text;
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<WideChar>(u'a' + i % 26));
    }
    return text;
}

void ExpectHolds(const CKivoString& s, const WideString& text)
{
    // ASSERT_EQ leaves this helper on a wrong length, so the read at text.size() below happens
    // only when that is the position of the terminator.
    ASSERT_EQ(s.GetLength(), text.size());
    EXPECT_EQ(s.ToWideString(), text);
    EXPECT_EQ(s.c_str()[text.size()], 0u) << "c_str() must be NUL-terminated";
    EXPECT_EQ(s.empty(), text.empty());
}

struct OrderCase {
    WideString less;
    WideString greater;
};

class CKivoStringOrder : public testing::TestWithParam<OrderCase> {};

// Checks each pair in both directions, so that operator<, Compare and inequality must agree.
// OrderCase therefore needs two different texts with the lesser one first.
TEST_P(CKivoStringOrder, IsOrdinalByCodeUnit)
{
    const CKivoString a(GetParam().less);
    const CKivoString b(GetParam().greater);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_LT(a.Compare(b), 0);
    EXPECT_GT(b.Compare(a), 0);
    EXPECT_NE(a, b);
}

// U+1F600 is stored as the units D83D DE00, and D83D is below E000, so it sorts first although its
// code point is higher.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CKivoStringOrder,
    testing::Values(OrderCase{TANDREL_TEXT(""), TANDREL_TEXT("a")}, OrderCase{TANDREL_TEXT("a"), TANDREL_TEXT("b")},
                    OrderCase{TANDREL_TEXT("a"), TANDREL_TEXT("ab")},
                    // Upper case sorts before lower case: no case folding.
                    OrderCase{TANDREL_TEXT("B"), TANDREL_TEXT("a")}, OrderCase{TANDREL_TEXT("Z"), TANDREL_TEXT("z")},
                    OrderCase{TANDREL_TEXT("z"), TANDREL_TEXT("\u00e9")},
                    // Units at and above 0x8000 are greater, not negative.
                    OrderCase{TANDREL_TEXT("\u7fff"), TANDREL_TEXT("\u8000")},
                    OrderCase{TANDREL_TEXT("\u8000"), TANDREL_TEXT("\uffff")},
                    OrderCase{TANDREL_TEXT("a"), TANDREL_TEXT("\uffff")},
                    // By code unit, not by code point: a surrogate sorts before U+E000.
                    OrderCase{TANDREL_TEXT("\U0001F600"), TANDREL_TEXT("\ue000")},
                    // Across the inline/heap boundary and with a common prefix.
                    OrderCase{Text(27), Text(28)},
                    OrderCase{Text(27) + TANDREL_TEXT("a"), Text(27) + TANDREL_TEXT("b")},
                    OrderCase{Text(40) + TANDREL_TEXT("\u0001"), Text(40) + TANDREL_TEXT("\u8001")}));

TEST(CKivoString, SameUnitsAreOneKey)
{
    std::map<CKivoString, int> map;
    // The names include pairs that differ only in case, lengths next to each other, and a lone
    // surrogate, which must be kept as an ordinary unit.
    const std::vector<WideString> names = {TANDREL_TEXT("GUID"),
                                           TANDREL_TEXT("guid"),
                                           TANDREL_TEXT("BC"),
                                           Text(27),
                                           Text(28),
                                           Text(100),
                                           WideString(1, WideChar(0xD83D)),
                                           TANDREL_TEXT("")};
    for (std::size_t i = 0; i < names.size(); ++i) {
        map[CKivoString(names[i])] = static_cast<int>(i);
    }
    // Two names treated as equal would share an entry and make the map smaller than the list.
    ASSERT_EQ(map.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The lookup key is built from a pointer, while the stored key came from a WideString, so
        // both constructors must produce the same key.
        const CKivoString fresh(names[i].c_str());
        ASSERT_EQ(map.count(fresh), 1u) << i;
        EXPECT_EQ(map.at(fresh), static_cast<int>(i));
        EXPECT_FALSE(fresh < CKivoString(names[i]));
        EXPECT_EQ(fresh, CKivoString(names[i]));
    }
}

TEST(CKivoString, DefaultIsEmpty)
{
    const CKivoString s;
    ExpectHolds(s, TANDREL_TEXT(""));
    EXPECT_TRUE(StoredInline(s));
}

TEST(CKivoString, StopsAtTheFirstNul)
{
    // The count 5 makes the WideString hold a, b, NUL, c, d; without it the text would already end
    // at "ab".
    const WideString withNul(TANDREL_TEXT("ab\0cd"), 5);
    ExpectHolds(CKivoString(withNul), TANDREL_TEXT("ab"));
    // The length is an upper limit, not a promise: with 5 units offered, the text still ends at
    // the NUL after two.
    ExpectHolds(CKivoString(withNul.data(), withNul.size()), TANDREL_TEXT("ab"));
    ExpectHolds(CKivoString(withNul.c_str()), TANDREL_TEXT("ab"));
    ExpectHolds(CKivoString(reinterpret_cast<const unsigned short*>(withNul.c_str())), TANDREL_TEXT("ab"));
    // A length shorter than the text takes only that many units.
    ExpectHolds(CKivoString(TANDREL_TEXT("abcdef"), 3), TANDREL_TEXT("abc"));
    // A null pointer counts as empty text. The cast names the pointer type, since nullptr by
    // itself converts to any of them.
    ExpectHolds(CKivoString(static_cast<const WideChar*>(nullptr)), TANDREL_TEXT(""));
}

class CKivoStringLength : public testing::TestWithParam<std::size_t> {};

TEST_P(CKivoStringLength, HoldsItsTextInlineUpToTheCapacity)
{
    const WideString text = Text(GetParam());
    const CKivoString s(text);
    ExpectHolds(s, text);
    // The limit is inclusive: a text of exactly InlineCapacity units still has to fit in the
    // object, terminator included.
    EXPECT_EQ(StoredInline(s), text.size() <= CKivoString::InlineCapacity);
    ExpectHolds(CKivoString(reinterpret_cast<const unsigned short*>(text.c_str())), text);
}

TEST_P(CKivoStringLength, CopiesAreEqualAndIndependent)
{
    const WideString text = Text(GetParam());
    CKivoString original(text);
    CKivoString copy(original);
    ExpectHolds(copy, text);
    // The addresses must differ for every length, the empty text included, so copies never share a
    // buffer.
    EXPECT_NE(copy.data(), original.data());
    original.clear();
    ExpectHolds(original, TANDREL_TEXT(""));
    ExpectHolds(copy, text);
}

TEST_P(CKivoStringLength, MoveTakesTheContentAndLeavesAnEmptyUsableSource)
{
    const WideString text = Text(GetParam());
    CKivoString source(text);
    CKivoString moved(std::move(source));
    ExpectHolds(moved, text);
    ExpectHolds(source, TANDREL_TEXT("")); // NOLINT(bugprone-use-after-move): the source must stay usable
    // The emptied source gets a text one unit longer than before, which can also carry it from
    // inline to heap storage. The moved-to string must not notice, which shows that no buffer is
    // still shared.
    source = CKivoString(Text(GetParam() + 1));
    ExpectHolds(source, Text(GetParam() + 1));
    ExpectHolds(moved, text);
}

// The lengths cover the empty text, each step around the switch of storage, and one text far
// beyond it.
INSTANTIATE_TEST_SUITE_P(AroundTheInlineCapacity, CKivoStringLength, testing::Values(0, 1, 26, 27, 28, 29, 200));

struct AssignCase {
    std::size_t from;
    std::size_t to;
};

class CKivoStringAssign : public testing::TestWithParam<AssignCase> {};

TEST_P(CKivoStringAssign, CopyAssignmentReplacesTheContent)
{
    // The added unit never occurs in Text(), so any remainder of the old content shows. It also
    // makes the {0, 0} case start from a text that is not empty and has to become so.
    CKivoString target(Text(GetParam().from) + TANDREL_TEXT("\u8000"));
    const CKivoString source(Text(GetParam().to));
    target = source;
    ExpectHolds(target, Text(GetParam().to));
    ExpectHolds(source, Text(GetParam().to));
}

// Unlike copy assignment, this must leave the source empty, whether its text was inline or on the
// heap.
TEST_P(CKivoStringAssign, MoveAssignmentReplacesTheContentAndEmptiesTheSource)
{
    CKivoString target(Text(GetParam().from) + TANDREL_TEXT("\u8000"));
    CKivoString source(Text(GetParam().to));
    target = std::move(source);
    ExpectHolds(target, Text(GetParam().to));
    ExpectHolds(source, TANDREL_TEXT("")); // NOLINT(bugprone-use-after-move)
}

// Inline to heap, heap to inline, heap to a shorter and to a longer heap text.
INSTANTIATE_TEST_SUITE_P(AcrossStorage, CKivoStringAssign,
                         testing::Values(AssignCase{3, 5}, AssignCase{3, 60}, AssignCase{60, 3}, AssignCase{60, 40},
                                         AssignCase{40, 100}, AssignCase{0, 0}));

TEST(CKivoString, AssignmentToItselfKeepsTheText)
{
    for (const std::size_t length : {std::size_t{5}, std::size_t{60}}) {
        CKivoString s(Text(length));
        CKivoString& alias = s;
        // Releasing the old text before reading the source would lose it here, as both are the
        // same object.
        s = alias;
        ExpectHolds(s, Text(length));
        // Moving a string onto itself must keep the text, though a move normally empties its
        // source. Length 5 tests this inline and length 60 on the heap.
        s = std::move(alias);
        ExpectHolds(s, Text(length));
    }
}

TEST(CKivoString, ClearEmptiesHeapAndInlineText)
{
    for (const std::size_t length : {std::size_t{5}, std::size_t{60}}) {
        CKivoString s(Text(length));
        s.clear();
        ExpectHolds(s, TANDREL_TEXT(""));
        // Clearing a heap text brings the string back to inline storage, the same state as a new
        // one; the assignment below shows that it can take a heap text again.
        EXPECT_TRUE(StoredInline(s));
        s = CKivoString(Text(length));
        ExpectHolds(s, Text(length));
    }
}

} // namespace
