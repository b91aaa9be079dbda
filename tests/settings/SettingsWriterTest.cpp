/*
 * Checks what CKivoProjectSettings writes: the exact text, the order of its entries, the bytes of
 * a file, the outcome when a stream or file fails, and that a written tree reads back equal. The
 * text from WriteText is compared with literals, and files are compared with that same text put
 * through Utf8OfEachUnit, so the file tests build on the text tests. Random trees come from fixed
 * seeds, so a failing case can be run again.
 */
#include "support/SettingsFixture.h"
#include "support/TempFolder.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace TestSupport;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

// The two lines expected before each tree, whatever header the text it was read from had. The
// space before the second "=" is part of the expected text.
const WideString Header = TANDREL_TEXT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
    TANDREL_TEXT("<settings product=\"regression test\" version =\"1\">\n");

// The bytes the file must hold: each code unit in UTF-8 on its own, so a
// surrogate (paired or not) takes three bytes.
std::string Utf8OfEachUnit(const WideString& text)
{
    std::string bytes;
    for (const WideChar c : text) {
        const auto u = static_cast<unsigned>(c);
        // The limits are inclusive below: 0x7F takes one byte, 0x80 and 0x7FF take two, 0x800
        // takes three.
        if (u < 0x80) {
            bytes += static_cast<char>(u);
        } else if (u < 0x800) {
            // For 0xE9 the upper bits are 3 and the lower six 0x29, which gives C3 A9.
            bytes += static_cast<char>(0xC0 | (u >> 6));
            bytes += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // For 0x20AC the parts are 2, 0x02 and 0x2C, which gives E2 82 AC. The unpaired
            // surrogate 0xDC00 takes the same branch and becomes ED B0 80.
            bytes += static_cast<char>(0xE0 | (u >> 12));
            bytes += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return bytes;
}

// --- the text -----------------------------------------------------------

TEST(SettingsWriter, AnEmptyTreeIsThreeLines)
{
    EXPECT_EQ(WriteText(CKivoProjectSettings()), Header + TANDREL_TEXT("</settings>\n"));
}

TEST(SettingsWriter, WritesEachEntryKindExactly)
{
    CKivoProjectSettings tree;
    tree.SetValue(TANDREL_TEXT("v"), WideString(TANDREL_TEXT("a\"<>&b")));
    // The literal keeps its NUL through sv. A value ends at the NUL in the written text, while the
    // array word below is written with its NUL and what follows it.
    tree.SetValue(TANDREL_TEXT("n"), WideString(TANDREL_TEXT("cut\0here"sv)));
    tree.SetArray(TANDREL_TEXT("L"),
                  std::vector<WideString>{TANDREL_TEXT("p"), TANDREL_TEXT("q"), WideString(TANDREL_TEXT("w\0x"sv))});
    // An empty array still has its element, with a single blank between the tags.
    tree.SetArray(TANDREL_TEXT("E"), std::vector<CKivoString>{});
    std::vector<CKivoProjectSettings> children(2);
    children[0].SetValue(TANDREL_TEXT("c"), 1);
    tree.SetChildren(TANDREL_TEXT("N"), children);
    // An empty child list leaves no trace in the text, so it cannot come back from a read; this is
    // why the generator below makes none.
    tree.SetChildren(TANDREL_TEXT("Z"), {});
    const WideString expected =
        Header + WideString(TANDREL_TEXT("<n value=\"cut\"/>\n") TANDREL_TEXT("<v value=\"a\"<>&b\"/>\n")
                                TANDREL_TEXT("<E size=\"0\"> </E>\n") TANDREL_TEXT("<L size=\"3\"> p q w\0x </L>\n")
                                    TANDREL_TEXT("<N index=\"0\">\n") TANDREL_TEXT("<c value=\"1\"/>\n")
                                        TANDREL_TEXT("</N>\n") TANDREL_TEXT("<N index=\"1\">\n") TANDREL_TEXT("</N>\n")
                                            TANDREL_TEXT("</settings>\n"sv));
    EXPECT_EQ(Narrow(WriteText(tree)), Narrow(expected));
}

TEST(SettingsWriter, RegroupsElementsInCodeUnitOrderAndReplacesTheHeader)
{
    // Values come first, then arrays, then children, and names within a kind are sorted by code
    // unit at each level. B is 0x42 and precedes ab, then b, and last 0xE9, so no language's
    // alphabet plays a part.
    const WideString text = TANDREL_TEXT("any first line\nany second line\n")
        TANDREL_TEXT("<N index=\"0\">\n<z value=\"1\"/>\n<K size=\"1\"> k </K>\n<a value=\"2\"/>\n</N>\n")
            TANDREL_TEXT("<b value=\"3\"/>\n<L size=\"1\"> w </L>\n<\u00e9 value=\"4\"/>\n<B value=\"5\"/>\n")
                TANDREL_TEXT("<A index=\"0\">\n</A>\n<ab value=\"6\"/>\n") TANDREL_TEXT("</settings>\n");
    const WideString expected =
        Header +
        TANDREL_TEXT("<B value=\"5\"/>\n<ab value=\"6\"/>\n<b value=\"3\"/>\n<\u00e9 value=\"4\"/>\n")
            TANDREL_TEXT("<L size=\"1\"> w </L>\n") TANDREL_TEXT("<A index=\"0\">\n</A>\n")
                TANDREL_TEXT("<N index=\"0\">\n<a value=\"2\"/>\n<z value=\"1\"/>\n<K size=\"1\"> k </K>\n</N>\n")
                    TANDREL_TEXT("</settings>\n");
    EXPECT_EQ(Narrow(WriteText(ReadText(text))), Narrow(expected));
}

TEST(SettingsWriter, LongTextsPassWhole)
{
    // Longer than any block the writer gathers, and many elements around it.
    CKivoProjectSettings tree;
    WideString big(100000, u'x');
    // A single non-ASCII unit in the middle of a long ASCII run, so the text is neither wholly
    // plain nor mixed throughout.
    big[50000] = u'\u20ac';
    tree.SetValue(TANDREL_TEXT("big"), big);
    std::vector<WideString> words;
    for (int i = 0; i < 20000; ++i) {
        words.push_back(W(std::to_string(i)) + TANDREL_TEXT("\u00e9"));
    }
    tree.SetArray(TANDREL_TEXT("L"), words);
    WideString expected = Header + TANDREL_TEXT("<big value=\"") + big + TANDREL_TEXT("\"/>\n<L size=\"20000\"> ");
    for (const WideString& word : words) {
        expected += word + TANDREL_TEXT(" ");
    }
    expected += TANDREL_TEXT("</L>\n</settings>\n");
    const WideString text = WriteText(tree);
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of well over 100,000
    // units.
    EXPECT_TRUE(text == expected);
    EXPECT_EQ(ReadText(text), tree);
}

// Takes `room` units, then refuses every further one; or fails to sync.
class LimitedBuffer final : public WideStreamBuf {
public:
    explicit LimitedBuffer(std::size_t room, bool syncFails = false) : m_room(room), m_syncFails(syncFails) {}

private:
    // Counts the units and does not look at them, which is why overflow can pass a null pointer.
    // With room for 10, a call with 30 returns 10, and the short count tells the stream that the
    // write failed.
    std::streamsize xsputn(const WideChar*, std::streamsize count) override
    {
        const auto taken = std::min<std::streamsize>(count, static_cast<std::streamsize>(m_room));
        m_room -= static_cast<std::size_t>(taken);
        return taken;
    }
    int_type overflow(int_type c) override
    {
        // A single unit uses up room in the same way; without room the end-of-file value reports
        // the failure.
        return m_room > 0 && xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
    }
    int sync() override { return m_syncFails ? -1 : 0; }

    std::size_t m_room;
    bool m_syncFails;
};

TEST(SettingsWriter, AStreamThatFailsIsFalse)
{
    const CKivoProjectSettings tree = ReadBody(TANDREL_TEXT("<a value=\"1\"/>\n"));
    // Ten units are less than the first header line, so the failure comes early in the document.
    LimitedBuffer full(10);
    WideOStream fills(&full);
    EXPECT_FALSE(tree.Write(fills));

    // There is room for the whole text and just the sync fails, so Write has to flush the stream
    // and let that count in its result.
    LimitedBuffer unsynced(1000, true);
    WideOStream syncFails(&unsynced);
    EXPECT_FALSE(tree.Write(syncFails));

    // A stream without a buffer is in a failed state from its construction.
    WideOStream noBuffer(nullptr);
    EXPECT_FALSE(tree.Write(noBuffer));

    // A stream that failed before is written nothing and stays failed.
    std::basic_stringbuf<WideChar> text;
    WideOStream failed(&text);
    failed.setstate(std::ios_base::failbit);
    EXPECT_FALSE(tree.Write(failed));
    EXPECT_TRUE(text.str().empty());

    // The same room as in the failing sync case, now with a working sync: this shows that the sync
    // alone caused the false above.
    LimitedBuffer roomy(1000);
    WideOStream fits(&roomy);
    EXPECT_TRUE(tree.Write(fits));
}

// --- files ----------------------------------------------------------------

CKivoProjectSettings SampleTree()
{
    CKivoProjectSettings tree;
    // e-acute, euro sign, a pair (U+1F600), an unpaired low surrogate, U+FFFF.
    tree.SetValue(TANDREL_TEXT("t"),
                  WideString(TANDREL_TEXT("\u00e9\u20ac\U0001F600")) + WideChar(0xDC00) + WideChar(0xFFFF));
    // These two words sit on either side of the border between two and three bytes.
    tree.SetArray(TANDREL_TEXT("L"), std::vector<WideString>{TANDREL_TEXT("\u07ff"), TANDREL_TEXT("\u0800")});
    tree.SetChild(TANDREL_TEXT("N"), CKivoProjectSettings());
    return tree;
}

TEST(SettingsWriterFile, HoldsTheTextAsUtf8OfEachUnitWithBareLineFeeds)
{
    TempFolder folder;
    const CKivoProjectSettings tree = SampleTree();
    ASSERT_TRUE(tree.Write(W(folder.Path("out.xml").string())));
    const std::string bytes = ReadTextFileBytes(folder.Path("out.xml"));
    EXPECT_EQ(bytes, Utf8OfEachUnit(WriteText(tree)));
    // The literal bytes check the result without the help of Utf8OfEachUnit. The pair U+1F600
    // appears as ED A0 BD and ED B8 80, three bytes for each half, not as one sequence of four.
    EXPECT_NE(bytes.find("<t value=\"\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80\xED\xB0\x80\xEF\xBF\xBF\"/>\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("<L size=\"2\"> \xDF\xBF \xE0\xA0\x80 </L>\n"), std::string::npos);
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << "no byte-order mark";
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(SettingsWriterFile, LongRunsOfNonAsciiAreEncodedWhole)
{
    TempFolder folder;
    CKivoProjectSettings tree;
    WideString text;
    for (int i = 0; i < 70000; ++i) {
        // The units run from 0x80 to 0xFF7F, surrogates included, and start over after 65,280 of
        // them, so the whole run holds not one ASCII unit.
        text.push_back(static_cast<WideChar>(0x80 + i % 0xFF00));
    }
    tree.SetValue(TANDREL_TEXT("t"), text);
    tree.SetArray(TANDREL_TEXT("L"), std::vector<WideString>(3000, TANDREL_TEXT("\u4e2d\u6587")));
    ASSERT_TRUE(tree.Write(W(folder.Path("wide.xml").string())));
    EXPECT_EQ(ReadTextFileBytes(folder.Path("wide.xml")), Utf8OfEachUnit(WriteText(tree)));
}

TEST(SettingsWriterFile, ElementsAcrossTheWritersBlocksAreWhole)
{
    // Elements of every size up to a few times the writer's block, so that
    // each kind of piece meets a block's end at many places; ASCII, two- and
    // three-byte units and surrogates mixed, so the room a piece needs is
    // never its length.
    std::mt19937 random(7);
    // The first two entries must stay the ASCII ones, because asciiOnly picks from them alone. The
    // two halves of a pair are separate entries and meet just by chance.
    const WideChar units[] = {u'a', u'7', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xDC00};
    const auto text = [&](std::size_t length) {
        WideString made;
        const bool asciiOnly = random() % 3 == 0;
        for (std::size_t i = 0; i < length; ++i) {
            made.push_back(units[asciiOnly ? random() % 2 : random() % std::size(units)]);
        }
        return made;
    };
    CKivoProjectSettings tree;
    for (int i = 0; i < 300; ++i) {
        // Now and then one longer than a block (1 MB) can hold.
        const std::size_t length = i % 50 == 0 ? 40000 + random() % 500000 : random() % 3000;
        // The number makes each name unique, so no entry replaces an earlier one and 300 of each
        // kind are written.
        const WideString number = W(std::to_string(i));
        tree.SetValue((TANDREL_TEXT("v") + number).c_str(), text(length));
        std::vector<WideString> words(random() % 400);
        for (WideString& word : words) {
            // Words may be empty here because the tree is not read back; the file is compared with
            // the streamed text alone.
            word = text(random() % 12);
        }
        tree.SetArray((TANDREL_TEXT("a") + number).c_str(), words);
        CKivoProjectSettings child;
        child.SetValue(TANDREL_TEXT("x"), text(random() % 20));
        tree.SetChild((TANDREL_TEXT("c") + number).c_str(), std::move(child));
    }
    TempFolder folder;
    ASSERT_TRUE(tree.Write(W(folder.Path("blocks.xml").string())));
    EXPECT_TRUE(ReadTextFileBytes(folder.Path("blocks.xml")) == Utf8OfEachUnit(WriteText(tree)));
}

TEST(SettingsWriterFile, ReplacesAnExistingFile)
{
    TempFolder folder;
    const fs::path path = folder.Path("out.xml");
    // The old content is longer than the new, so a file that was overwritten without being emptied
    // would keep a tail of it.
    WriteFileBytes(path, std::string(10000, 'o'));
    EXPECT_TRUE(CKivoProjectSettings().Write(W(path.string())));
    EXPECT_EQ(ReadTextFileBytes(path), Utf8OfEachUnit(Header + TANDREL_TEXT("</settings>\n")));
}

TEST(SettingsWriterFile, AFileThatCannotBeOpenedIsFalse)
{
    TempFolder folder;
    const CKivoProjectSettings tree = SampleTree();
    EXPECT_FALSE(tree.Write(W(folder.Path("missing/out.xml").string())));
    // Starts at a value that is no error number, so a call that leaves it untouched is noticed.
    int error = -1;
    EXPECT_EQ(tree.WriteFile(W(folder.Path("missing/out.xml").string()), &error),
              CKivoProjectSettings::WriteStatus::CannotOpen);
    EXPECT_EQ(error, ENOENT);
    // The path of an existing folder and the empty path fail as well, and none of the attempts may
    // create the missing folder.
    EXPECT_FALSE(tree.Write(W(folder.Path().string())));
    EXPECT_FALSE(tree.Write(TANDREL_TEXT("")));
    EXPECT_FALSE(fs::exists(folder.Path("missing")));
}

TEST(SettingsWriterFile, AFullDiskIsFalse)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    // Small enough to sit in the file's buffer until it is closed, and large
    // enough to fail while writing.
    // The cause comes with the status, from the write or from the close.
    int error = 0;
    // The empty tree is the small case, whose error shows up at the close; the value of 1,048,576
    // units is the large one.
    EXPECT_EQ(CKivoProjectSettings().WriteFile(TANDREL_TEXT("/dev/full"), &error),
              CKivoProjectSettings::WriteStatus::Incomplete);
    EXPECT_EQ(error, ENOSPC);
    CKivoProjectSettings large;
    large.SetValue(TANDREL_TEXT("v"), WideString(1 << 20, u'x'));
    // Cleared so that the ENOSPC of the first call cannot pass for that of the second.
    error = 0;
    EXPECT_EQ(large.WriteFile(TANDREL_TEXT("/dev/full"), &error), CKivoProjectSettings::WriteStatus::Incomplete);
    EXPECT_EQ(error, ENOSPC);
    // The variable still holds ENOSPC here, so the 0 expected below shows that a successful write
    // resets it.
    EXPECT_EQ(large.WriteFile(WideString(TANDREL_TEXT("/dev/null")), &error),
              CKivoProjectSettings::WriteStatus::Written);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(large.Write(TANDREL_TEXT("/dev/full")));
}

TEST(SettingsWriterFile, APathWithANulOpensNothing)
{
    TempFolder folder;
    // A C function would take the path up to the NUL and create the file a, so the path has to be
    // refused before anything is opened.
    const WideString path = W(folder.Path("a").string()) + WideChar(0) + TANDREL_TEXT("b");
    EXPECT_FALSE(SampleTree().Write(path));
    EXPECT_EQ(SampleTree().WriteFile(path), CKivoProjectSettings::WriteStatus::PathHoldsNul);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(SettingsWriterFile, ANameOutsideTheAnsiCodePageAndTheFirstPlaneNamesThatFile)
{
    TempFolder folder;
    const WideString name = TANDREL_TEXT("out\u00e9\u0436\u20ac\U0001F600.xml");
    EXPECT_TRUE(SampleTree().Write(W(folder.Path().string()) + TANDREL_TEXT("/") + name));
    // In the file name the surrogate pair becomes one character of four bytes, F0 9F 98 80,
    // although the content encodes each half on its own.
    const fs::path expected = folder.Path() / fs::u8path("out\xC3\xA9\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80.xml");
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_EQ(ReadTextFileBytes(expected), Utf8OfEachUnit(WriteText(SampleTree())));
}

TEST(SettingsWriterFile, ANonAsciiPathIsTheFileNameInUtf8)
{
    if (!FileNamesAreBytes) {
        GTEST_SKIP() << "file names here are UTF-16, not bytes";
    }
    TempFolder folder;
    const WideString name =
        TANDREL_TEXT("\u00e9\u20ac\U0001F600") + WideString(1, WideChar(0xDC00)) + TANDREL_TEXT(".xml");
    EXPECT_TRUE(SampleTree().Write(W(folder.Path().string()) + TANDREL_TEXT("/") + name));
    // The pair is one character of four bytes, the unpaired surrogate three.
    const fs::path expected = folder.Path("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xB0\x80.xml");
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_EQ(ReadTextFileBytes(expected), Utf8OfEachUnit(WriteText(SampleTree())));

    // A high surrogate without its low one stays three bytes; the content
    // keeps every unit on its own, the pair too.
    CKivoProjectSettings tree;
    tree.SetValue(TANDREL_TEXT("v"), WideString(TANDREL_TEXT("\U0001F600")));
    EXPECT_TRUE(tree.Write(W(folder.Path().string()) + TANDREL_TEXT("/") + WideString(1, WideChar(0xD83D)) +
                           TANDREL_TEXT("x.xml")));
    const std::string content = ReadTextFileBytes(folder.Path("\xED\xA0\xBDx.xml"));
    EXPECT_NE(content.find("<v value=\"\xED\xA0\xBD\xED\xB8\x80\"/>"), std::string::npos) << content;
}

// --- round trip on generated documents ---------------------------------------

// Builds trees that the text format can carry: names without whitespace,
// quotes or ">", values without line feeds, quotes or NULs, non-empty words
// without whitespace, and no empty child lists.
class TreeGenerator {
public:
    // The seed fixes all draws that follow, and with them the whole tree.
    explicit TreeGenerator(unsigned seed) : m_random(seed) {}

    CKivoProjectSettings Tree(int depth)
    {
        CKivoProjectSettings node;
        for (int i = Below(4); i > 0; --i) {
            // Values may be empty and hold blanks, tabs, carriage returns and markup characters;
            // quotes and line feeds are left out because the format cannot carry them.
            node.SetValue(Name().c_str(), Text(TANDREL_TEXT(" <>&/=\t\r"), 0, 12));
        }
        for (int i = Below(3); i > 0; --i) {
            std::vector<WideString> words;
            for (int w = Below(5); w > 0; --w) {
                // At least one unit, since an empty word would disappear among the blanks that
                // separate the words.
                words.push_back(Text(TANDREL_TEXT("<>\"/="), 1, 6));
            }
            node.SetArray(Name().c_str(), words);
        }
        if (depth > 0) {
            for (int i = Below(3); i > 0; --i) {
                std::vector<CKivoProjectSettings> children;
                for (int c = 1 + Below(3); c > 0; --c) {
                    // One child in four is empty; the others recurse with one level less, and at
                    // depth 0 no children are added, which ends the recursion.
                    children.push_back(Below(4) == 0 ? CKivoProjectSettings() : Tree(depth - 1));
                }
                node.SetChildren(Name().c_str(), std::move(children));
            }
        }
        return node;
    }

private:
    // Gives a number from 0 to n - 1, so n must be at least 1. The standard leaves the
    // distribution's algorithm open, so a seed may give other trees with another standard library.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    WideChar Unit(const WideStringView extra)
    {
        // No U+FFFF: a std::basic_stringbuf<char16_t> may take a unit through
        // its end-of-file value on the way in and hand back U+FFFD.
        static constexpr WideStringView Safe = TANDREL_TEXT("abcXYZ09_.-:\u00e9\u20ac\u8000\ufffe");
        // Pick 0 stands for a surrogate, the next 16 for the characters of Safe and the rest for
        // extra: with the two extras of a name the range is 0 to 18. Safe must not gain the
        // letters that spell size, index or value, or a random value could end like a marker,
        // which the test below shows does not come back as a value.
        const int pick = Below(static_cast<int>(Safe.size() + extra.size() + 1));
        if (pick == 0) {
            // A lone half of a surrogate pair: units are not code points.
            return static_cast<WideChar>(0xD800 + Below(0x800));
        }
        const auto index = static_cast<std::size_t>(pick - 1);
        return index < Safe.size() ? Safe[index] : extra[index - Safe.size()];
    }

    WideString Text(const WideStringView extra, int minimum, int maximum)
    {
        WideString text;
        // Both limits are included: 0 and 12 draw from 13 lengths.
        for (int n = minimum + Below(maximum - minimum + 1); n > 0; --n) {
            text.push_back(Unit(extra));
        }
        return text;
    }

    WideString Name() { return Text(TANDREL_TEXT("</"), 1, 8); }

    // One engine serves all draws, so adding or reordering a draw changes everything generated
    // after it for the same seed.
    std::mt19937 m_random;
};

TEST(SettingsRoundTrip, AValueEndingLikeAMarkerComesBackAsAnotherKind)
{
    // The writer's closing quote completes the marker; the array then takes
    // the next word (here the root's end tag) as its own end tag.
    const std::pair<const WideChar*, const char*> cases[] = {{TANDREL_TEXT("xsize="), "{a[]}"},
                                                             {TANDREL_TEXT("xindex="), R"({a:[{/settings=""}]})"},
                                                             {TANDREL_TEXT("xvalue="), R"({a="xvalue="})"}};
    // With xsize= the closing quote yields the marker size=" followed by no digits, so the size is
    // 0 and an empty array results. With xindex= the index is 0 and the child swallows the root's
    // end tag as a value. With xvalue= the first marker of the tag already starts the value, so it
    // comes back whole.
    for (const auto& [value, expected] : cases) {
        CKivoProjectSettings tree;
        tree.SetValue(TANDREL_TEXT("a"), WideString(value));
        EXPECT_EQ(Describe(ReadText(WriteText(tree))), expected) << Narrow(value);
    }
}

TEST(SettingsRoundTrip, AWrittenTreeReadsBackEqualAndItsDocumentByteForByte)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        TreeGenerator generator(seed);
        const CKivoProjectSettings tree = generator.Tree(3);
        const WideString document = WriteText(tree);
        const CKivoProjectSettings read = ReadText(document);
        // ASSERT stops at the first seed that fails and prints it, with both trees, so that the
        // case can be repeated alone.
        ASSERT_EQ(read, tree) << "seed " << seed << "\n" << Describe(tree) << "\n" << Describe(read);
        // Equal trees must also give the same text, which holds because the order of entries
        // depends on their names and not on the order in which they were added.
        ASSERT_EQ(WriteText(read), document) << "seed " << seed;
    }
}

} // namespace
