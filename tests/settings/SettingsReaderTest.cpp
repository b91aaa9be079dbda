/*
 * Checks how CKivoProjectSettings reads its text: the tree that results, the order of the
 * callback's calls, where the stream is left, and the errors that end a read. Most tests wrap a
 * body in a whole document, read it, and compare the one-line rendering from Describe with an
 * expected string. Some feed the same text through buffers that show it whole, through a file,
 * unit by unit or in blocks, and want the same outcome from each. The later tests bound nodes,
 * memory and stack use where the input asks for more than it holds.
 */
#include "platform/TextBlockBuffer.h"
#include "support/NumericLocale.h"
#include "support/SettingsFixture.h"
#include "support/TempFolder.h"
#include "support/TrickleStreamBuf.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace TestSupport;
using namespace std::string_view_literals;

namespace {

// Records every call as a line; Replace lists what the node holds then.
class RecordingCallback final : public CKivoProjectSettings::IFindAndReplaceExcelParameters {
public:
    void Find(const WideString& name, const WideString& value) override
    {
        // The call is recorded before the throw, so the Find that fails still appears in Calls.
        Calls.push_back("Find " + Narrow(name) + "=" + Narrow(value));
        if (ThrowOnFind) {
            throw std::runtime_error("callback failed");
        }
    }
    void Replace(CKivoProjectSettings& node) override
    {
        // The node is turned into text at once and before the mark is set, so the record shows
        // what the reader handed over, whatever changes the node later.
        Calls.push_back("Replace " + Describe(node));
        if (!MarkReplaced.empty()) {
            node.SetValue(MarkReplaced.c_str(), WideString(TANDREL_TEXT("yes")));
        }
    }
    void Reset() override { Calls.push_back("Reset"); }

    std::vector<std::string> Calls;
    // Makes Find throw std::runtime_error once it has recorded the call.
    bool ThrowOnFind = false;
    // Name of a value that Replace sets to "yes" on the node it is given; while empty, nodes are
    // observed and left unchanged.
    WideString MarkReplaced;
};

// The two header lines of a document, without a body or an end tag.
WideString Header()
{
    // The end tag is cut off by its length alone, 12 units with the line feed, so this relies on
    // Document ending its text with exactly that line.
    const WideString empty = Document(TANDREL_TEXT(""));
    return empty.substr(0, empty.size() - WideString(TANDREL_TEXT("</settings>\n")).size());
}

std::string ReadDescribed(const WideString& text)
{
    return Describe(ReadText(text));
}

// One row of the table below. The body goes between the header and the root's end tag; expected is
// the root as Describe shows it: values as name="text", then arrays as name[words], then child
// lists as name:[{...}].
struct ReadCase {
    const char* what;
    WideString body;
    std::string expected;
};

class SettingsReaderElements : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReaderElements, ReadsTheBody)
{
    EXPECT_EQ(Describe(ReadBody(GetParam().body)), GetParam().expected)
        << GetParam().what << ": " << Narrow(GetParam().body);
}

// The odd rows follow from a few rules. A size makes the reader take that many words and then drop
// one more as the end tag: with size 3 and just p and q, </L> becomes the third word, <b is
// dropped, the rest of that line is text between elements, and c is the next element read. A size
// of letters counts as 0, so p is dropped, q is skipped, and </a> is read as an element named /a.
// An index past the end of the list fills the gap with empty children, so index 2 alone gives
// three.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReaderElements,
    testing::Values(
        ReadCase{"value", TANDREL_TEXT("<a value=\"x y\"/>\n"), R"({a="x y"})"},
        ReadCase{"last repeated value wins", TANDREL_TEXT("<a value=\"x\"/>\n<a value=\"y\"/>\n"), R"({a="y"})"},
        ReadCase{"array", TANDREL_TEXT("<L size=\"2\"> p q </L>\n"), "{L[p,q]}"},
        ReadCase{"repeated array appends", TANDREL_TEXT("<L size=\"2\"> p q </L>\n<L size=\"1\"> r </L>\n"),
                 "{L[p,q,r]}"},
        ReadCase{"array of no words", TANDREL_TEXT("<L size=\"0\"> </L>\n"), "{L[]}"},
        ReadCase{"array words from the stream, any whitespace",
                 TANDREL_TEXT("<L size=\"3\">\n\tp\r\n  <q\"> r </L>\n<b value=\"1\"/>\n"), R"({b="1" L[p,<q\">,r]})"},
        ReadCase{"index 2 alone", TANDREL_TEXT("<N index=\"2\">\n<b value=\"1\"/>\n</N>\n"), R"({N:[{} {} {b="1"}]})"},
        ReadCase{"repeated index replaces the child",
                 TANDREL_TEXT("<N index=\"0\">\n<a value=\"1\"/>\n</N>\n<N index=\"0\">\n<b value=\"2\"/>\n</N>\n"),
                 R"({N:[{b="2"}]})"},
        ReadCase{"nested children", TANDREL_TEXT("<N index=\"0\">\n<M index=\"1\">\n<c value=\"3\"/>\n</M>\n</N>\n"),
                 R"({N:[{M:[{} {c="3"}]}]})"},
        ReadCase{"index and size: indexed", TANDREL_TEXT("<N index=\"0\" size=\"3\">\n<b value=\"1\"/>\n</N>\n"),
                 R"({N:[{b="1"}]})"},
        ReadCase{"quote inside a value on its own line", TANDREL_TEXT("<a value=\"a\"b\"/>\n"), R"({a="a\"b"})"},
        ReadCase{"value with a line feed is empty, the rest skipped",
                 TANDREL_TEXT("<a value=\"x\ny\"/>\n<b value=\"2\"/>\n"), R"({a="" b="2"})"},
        ReadCase{"size -1 with a value marker", TANDREL_TEXT("<a size=\"-1\" value=\"v\"/>\n"), R"({a="v"})"},
        ReadCase{"size of letters: no words, next word dropped", TANDREL_TEXT("<a size=\"xy\"> p q </a>\n"),
                 R"({/a="" a[]})"},
        ReadCase{"size with blanks and sign", TANDREL_TEXT("<L size=\" +2\"> p q </L>\n"), "{L[p,q]}"},
        ReadCase{"size stops at the first non-digit", TANDREL_TEXT("<L size=\"2x\"> p q </L>\n"), "{L[p,q]}"},
        ReadCase{"index of letters is 0", TANDREL_TEXT("<N index=\"x\">\n</N>\n"), "{N:[{}]}"},
        ReadCase{"name followed by a slash", TANDREL_TEXT("<flag/>\n"), R"({flag/=""})"},
        ReadCase{"leading whitespace before the name", TANDREL_TEXT("<  \n a value=\"x\"/>\n"), R"({a="x"})"},
        ReadCase{"line feed outside quotes is ordinary", TANDREL_TEXT("<a\nvalue=\"x\"/>\n"), R"({a="x"})"},
        ReadCase{"> inside quotes stays in the tag", TANDREL_TEXT("<a value=\"x>y\"/>\n"), R"({a="x>y"})"},
        ReadCase{"value runs to the last quote of the tag", TANDREL_TEXT("<a other=\"o\" value=\"x\" more=\"m\"/>\n"),
                 R"({a="x\" more=\"m"})"},
        ReadCase{"no marker: empty value", TANDREL_TEXT("<a other=\"o\"/>\n"), R"({a=""})"},
        ReadCase{"entities stay", TANDREL_TEXT("<a value=\"&amp;&lt;\"/>\n"), R"({a="&amp;&lt;"})"},
        ReadCase{"a comment is an element", TANDREL_TEXT("<!-- note -->\n"), R"({!--=""})"},
        ReadCase{"end tag of another element is a value", TANDREL_TEXT("</x>\n"), R"({/x=""})"},
        ReadCase{"text between elements is ignored", TANDREL_TEXT("junk <a value=\"1\"/> junk\n"), R"({a="1"})"},
        ReadCase{"fewer words than the size eat the next element",
                 TANDREL_TEXT("<L size=\"3\"> p q </L>\n<b value=\"1\"/>\n<c value=\"2\"/>\n"),
                 R"({c="2" L[p,q,</L>]})"},
        ReadCase{"missing end tag: the child takes the rest", TANDREL_TEXT("<N index=\"0\">\n<a value=\"1\"/>\n"),
                 R"({N:[{/settings="" a="1"}]})"},
        ReadCase{"a name is cut at a NUL", WideString(TANDREL_TEXT("<a\0b value=\"1\"/>\n"sv)), R"({a="1"})"},
        ReadCase{"non-ASCII passes unchanged", TANDREL_TEXT("<\u00e9\U0001F600 value=\"\u8000\ud7ff\"/>\n"),
                 "{\\u00E9\\uD83D\\uDE00=\"\\u8000\\uD7FF\"}"}));

TEST(SettingsReader, HeaderLinesAreSkippedWhateverTheyHold)
{
    // The first two lines are consumed as the header even when they hold elements, so a and b are
    // lost and c is the first entry.
    EXPECT_EQ(ReadDescribed(TANDREL_TEXT("<a value=\"1\"/>\n<b value=\"2\"/>\n<c value=\"3\"/>\n</settings>\n")),
              R"({c="3"})");
    // A header line ends at its line feed, so the carriage return goes with the line; after an
    // element it is text between elements and is ignored.
    EXPECT_EQ(ReadDescribed(TANDREL_TEXT("x\r\ny\r\n<c value=\"3\"/>\r\n</settings>\r\n")), R"({c="3"})");
}

TEST(SettingsReader, ShortInputsGiveAnEmptyRootWithOneReset)
{
    // None of these texts holds a complete element after two header lines; the last one has a tag
    // whose ">" is missing, and such a tag must not be stored.
    for (const WideString text :
         {TANDREL_TEXT(""), TANDREL_TEXT("<a value=\"1\"/>"), TANDREL_TEXT("line 1\n<a value=\"1\"/>"),
          TANDREL_TEXT("<?xml?>\n<settings>\n"), TANDREL_TEXT("<?xml?>\n<settings>\n<a value=\"1\"")}) {
        auto callback = boost::make_shared<RecordingCallback>();
        const CKivoProjectSettings tree = ReadText(text, callback);
        EXPECT_EQ(Describe(tree), "{}") << Narrow(text);
        // The root is announced by Reset before any element is looked at, and as its end tag is
        // not met there is no Replace.
        EXPECT_EQ(callback->Calls, std::vector<std::string>{"Reset"}) << Narrow(text);
    }
}

TEST(SettingsReader, ReadingAgainReplacesTheContent)
{
    // The first document leaves both a value and a child list behind, so the second read has to
    // clear more than one kind of entry.
    CKivoProjectSettings tree = ReadBody(TANDREL_TEXT("<a value=\"1\"/>\n<N index=\"0\">\n</N>\n"));
    const WideString second = Document(TANDREL_TEXT("<b value=\"2\"/>\n"));
    Tessaly::CorvaneUtils::wmembuf buffer(second.data(), second.data() + second.size());
    WideIStream stream(&buffer);
    EXPECT_TRUE(tree.Read(stream));
    EXPECT_EQ(Describe(tree), R"({b="2"})");
}

TEST(SettingsReader, StopsJustAfterTheRootEndTag)
{
    const WideString text = Document(TANDREL_TEXT("<a value=\"1\"/>\n")) + TANDREL_TEXT("<b value=\"2\"/>\n");
    Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    CKivoProjectSettings tree;
    EXPECT_TRUE(tree.Read(stream));
    EXPECT_TRUE(stream.good());
    // The line feed that ends the root's line is not consumed: 1 unit for it, 14 for the b element
    // and 1 for the line feed after that make 16.
    EXPECT_EQ(buffer.in_avail(), 16);
    EXPECT_EQ(buffer.sbumpc(), u'\n');
    EXPECT_EQ(buffer.sbumpc(), u'<');
}

TEST(SettingsReader, EndOfInputLeavesTheStreamFailedAndKeepsWhatWasRead)
{
    // The last tag is complete, but neither N nor the root gets its end tag, so the input ends
    // inside a child.
    const WideString text = Header() + TANDREL_TEXT("<a value=\"1\"/>\n<N index=\"0\">\n<b value=\"2\"/>");
    Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    CKivoProjectSettings tree;
    // The result does not tell a whole document from one that was cut off; a caller that needs to
    // know must look at the state of the stream.
    EXPECT_TRUE(tree.Read(stream));
    EXPECT_TRUE(stream.eof());
    EXPECT_TRUE(stream.fail());
    EXPECT_EQ(Describe(tree), R"({a="1" N:[{b="2"}]})");
}

TEST(SettingsReader, AStreamWithoutKnownLengthReadsTheSame)
{
    // The document mixes what is hard to read one unit at a time: words taken from the stream, a
    // gap in the indexes, a quoted ">" and U+FFFF, which char16_t traits may use as their
    // end-of-file value. Text follows the root's end tag to show that reading stops there.
    const WideString text = Document(TANDREL_TEXT("<a value=\"1\"/>\n<L size=\"2\"> p q </L>\n<N index=\"3\">\n")
                                         TANDREL_TEXT("<b value=\"x>y\uffff\"/>\n</N>\n")) +
                            TANDREL_TEXT("tail");
    TrickleStreamBuf buffer(text);
    WideIStream stream(&buffer);
    CKivoProjectSettings tree;
    EXPECT_TRUE(tree.Read(stream));
    // The tree is compared with the one read from memory and then with a literal, so a mistake
    // common to both ways of reading is noticed too.
    EXPECT_EQ(Describe(tree), Describe(ReadText(text)));
    EXPECT_EQ(Describe(tree), R"({a="1" L[p,q] N:[{} {} {} {b="x>y\uFFFF"}]})") << "U+FFFF is a unit like any other";
    EXPECT_EQ(buffer.sbumpc(), u'\n') << "left just after the end tag";
}

// --- callback -------------------------------------------------------------

const WideString CallbackBody = TANDREL_TEXT("<a value=\"1\"/>\n") TANDREL_TEXT("<N index=\"0\">\n")
    TANDREL_TEXT("<b value=\"2\"/>\n") TANDREL_TEXT("<M index=\"0\">\n") TANDREL_TEXT("<c value=\"3\"/>\n")
        TANDREL_TEXT("</M>\n") TANDREL_TEXT("<d value=\"4\"/>\n") TANDREL_TEXT("</N>\n")
            TANDREL_TEXT("<L size=\"1\"> w </L>\n") TANDREL_TEXT("<e value=\"5\"/>\n");

TEST(SettingsReaderCallback, IsCalledInDocumentOrder)
{
    auto callback = boost::make_shared<RecordingCallback>();
    ReadText(Document(CallbackBody), callback);
    // Reset opens a node before its first element and Replace closes it at its end tag, so a
    // child's Replace comes before its parent's and the parent's record already contains the
    // child. The array L causes no Find; it is seen in the root's Replace alone.
    const std::vector<std::string> expected = {
        "Reset",
        "Find a=1",
        "Reset",
        "Find b=2",
        "Reset",
        "Find c=3",
        R"(Replace {c="3"})",
        "Find d=4",
        R"(Replace {b="2" d="4" M:[{c="3"}]})",
        "Find e=5",
        R"(Replace {a="1" e="5" L[w] N:[{b="2" d="4" M:[{c="3"}]}]})",
    };
    EXPECT_EQ(callback->Calls, expected);
}

TEST(SettingsReaderCallback, ChangesMadeByReplaceStay)
{
    auto callback = boost::make_shared<RecordingCallback>();
    // Replace receives the node itself, so what it sets on the inner nodes must survive until they
    // are part of the finished tree: the mark is expected on all three levels.
    callback->MarkReplaced = TANDREL_TEXT("replaced");
    const CKivoProjectSettings tree = ReadText(Document(CallbackBody), callback);
    EXPECT_EQ(Describe(tree), R"({a="1" e="5" replaced="yes" L[w] N:[{b="2" d="4" replaced="yes" )"
                              R"(M:[{c="3" replaced="yes"}]}]})");
}

TEST(SettingsReaderCallback, AnEmptyCallbackGivesTheSameTree)
{
    auto callback = boost::make_shared<RecordingCallback>();
    // With MarkReplaced empty the callback changes nothing, so the presence of a callback alone
    // must not alter what is stored.
    EXPECT_EQ(ReadText(Document(CallbackBody), callback), ReadText(Document(CallbackBody)));
}

TEST(SettingsReaderCallback, RepeatedValuesAreEachFound)
{
    auto callback = boost::make_shared<RecordingCallback>();
    ReadText(Document(TANDREL_TEXT("<a value=\"x\"/>\n<a value=\"y\"/>\n")), callback);
    // Find is called for each element as it is met, while the tree keeps one value per name; the
    // callback therefore sees x, although Replace finds just y.
    EXPECT_EQ(callback->Calls, (std::vector<std::string>{"Reset", "Find a=x", "Find a=y", R"(Replace {a="y"})"}));
}

TEST(SettingsReaderCallback, NoReplaceForNodesThatDoNotEnd)
{
    auto callback = boost::make_shared<RecordingCallback>();
    // A space before ">" makes the root end tag an ordinary element.
    const std::string tree = Describe(ReadText(
        Header() + TANDREL_TEXT("<a value=\"1\"/>\n</settings >\n<N index=\"0\">\n<b value=\"2\"/>\n"), callback));
    // With the space, the tag is stored as a value named /settings and reading goes on inside the
    // root, so N still becomes its child. The input then ends with both nodes open, and neither
    // gets a Replace.
    EXPECT_EQ(tree, R"({/settings="" a="1" N:[{b="2"}]})");
    EXPECT_EQ(callback->Calls, (std::vector<std::string>{"Reset", "Find a=1", "Find /settings=", "Reset", "Find b=2"}));
}

TEST(SettingsReaderCallback, AnExceptionPassesOutAndTheTreeKeepsWhatWasStored)
{
    // With another locale active, the checks after each throw show that a read cut short leaves
    // the same locale in force.
    NumericLocale other(TestSupport::OtherLocaleName);
    ASSERT_TRUE(other.Active);
    auto callback = boost::make_shared<RecordingCallback>();
    callback->ThrowOnFind = true;
    const WideString text = Document(TANDREL_TEXT("<a value=\"1\"/>\n<b value=\"2\"/>\n"));
    Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    {
        CKivoProjectSettings root;
        EXPECT_THROW(root.Read(stream, callback), std::runtime_error);
        // The value a is in the tree although Find threw for it, so a value is stored before the
        // callback hears of it; b was not reached.
        EXPECT_EQ(Describe(root), R"({a="1"})");
    }
    EXPECT_EQ(NumericLocale::Current(), TestSupport::OtherLocaleName);
    // Here the tree, the buffer and the stream are all destroyed while the exception is on its way
    // out, unlike above, where the root was still alive when it was caught.
    EXPECT_THROW(
        {
            CKivoProjectSettings root;
            Tessaly::CorvaneUtils::wmembuf again(text.data(), text.data() + text.size());
            WideIStream againStream(&again);
            root.Read(againStream, callback);
        },
        std::runtime_error);
    EXPECT_EQ(NumericLocale::Current(), TestSupport::OtherLocaleName);
}

// --- bad input ----------------------------------------------------------------

TEST(SettingsReaderBadInput, NegativeIndexIsReadAndDropped)
{
    auto callback = boost::make_shared<RecordingCallback>();
    // The content of the dropped node still has to be consumed up to its own end tag, nested M
    // included; otherwise a would land in the root and </N> would become a value.
    const CKivoProjectSettings tree = ReadText(
        Document(TANDREL_TEXT("<N index=\"-1\">\n<a value=\"1\"/>\n<M index=\"0\">\n</M>\n</N>\n<b value=\"2\"/>\n")),
        callback);
    EXPECT_EQ(Describe(tree), R"({b="2"})");
    EXPECT_EQ(tree.Children().count(CKivoString(TANDREL_TEXT("N"))), 0u)
        << "no entry that could pass for a present node";
    // Just the last call is checked, so the test leaves open which calls are made for the content
    // that is dropped.
    EXPECT_EQ(callback->Calls.back(), R"(Replace {b="2"})");
}

// Wraps innermost in depth children, each at index 0 of a list N. Depth 2 gives two opening tags,
// innermost and two end tags; as all levels share one name, the order of the end tags needs no
// care.
WideString Nested(int depth, const WideString& innermost)
{
    WideString open;
    WideString close;
    for (int i = 0; i < depth; ++i) {
        open += TANDREL_TEXT("<N index=\"0\">\n");
        close += TANDREL_TEXT("</N>\n");
    }
    return open + innermost + close;
}

// Counts the steps from node down through the first child of each list N; a node without such a
// child has depth 0. It walks in a loop, so the depth it measures costs no stack.
int DepthOf(const CKivoProjectSettings& node)
{
    int depth = 0;
    const CKivoProjectSettings* current = &node;
    for (;;) {
        const auto it = current->Children().find(CKivoString(TANDREL_TEXT("N")));
        if (it == current->Children().end() || it->second.empty()) {
            return depth;
        }
        current = &it->second.front();
        ++depth;
    }
}

TEST(SettingsReaderBadInput, TheDeepestAllowedNestingReads)
{
    // The limit counts the children below the root, and the limit itself is still allowed. The
    // element after the nest shows that each end tag closed the right level and reading went on in
    // the root.
    const CKivoProjectSettings tree =
        ReadBody(Nested(CKivoProjectSettings::MaxReadDepth, TANDREL_TEXT("<deep value=\"1\"/>\n")) +
                 TANDREL_TEXT("<after value=\"2\"/>\n"));
    EXPECT_EQ(DepthOf(tree), CKivoProjectSettings::MaxReadDepth);
    WideString after;
    EXPECT_TRUE(tree.GetValue(TANDREL_TEXT("after"), after));
}

TEST(SettingsReaderBadInput, NestingDeeperThanTheLimitEndsTheRead)
{
    NumericLocale other(TestSupport::OtherLocaleName);
    ASSERT_TRUE(other.Active);
    // One level more than allowed, after a value that must outlive the error.
    const WideString text = Document(TANDREL_TEXT("<before value=\"1\"/>\n") +
                                     Nested(CKivoProjectSettings::MaxReadDepth + 1, TANDREL_TEXT("")));
    Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    {
        CKivoProjectSettings root;
        EXPECT_THROW(root.Read(stream), CKivoReadLimitError);
        WideString before;
        EXPECT_TRUE(root.GetValue(TANDREL_TEXT("before"), before));
        // The levels made before the limit was hit stay in the tree, and the child that would
        // exceed it is not added.
        EXPECT_EQ(DepthOf(root), CKivoProjectSettings::MaxReadDepth);
    }
    EXPECT_EQ(NumericLocale::Current(), TestSupport::OtherLocaleName);
}

TEST(SettingsReaderBadInput, AnIndexBeyondWhatTheTextCanHoldEndsTheRead)
{
    for (const bool knownLength : {true, false}) {
        const WideString text = Document(TANDREL_TEXT("<a value=\"1\"/>\n<N index=\"2000000000\">\n</N>\n"));
        Tessaly::CorvaneUtils::wmembuf memory(text.data(), text.data() + text.size());
        TrickleStreamBuf trickle(text);
        // The cast gives both branches of the conditional one common type, the base class. Memory
        // shows the whole text at once and the trickle source does not, yet the index must be
        // refused for both.
        WideIStream stream(knownLength ? static_cast<WideStreamBuf*>(&memory) : &trickle);
        CKivoProjectSettings tree;
        // The exception is caught by hand because its message is examined: it has to name the
        // index that was refused.
        try {
            tree.Read(stream);
            ADD_FAILURE() << "no CKivoReadLimitError";
        } catch (const CKivoReadLimitError& error) {
            EXPECT_NE(std::string(error.what()).find("2000000000"), std::string::npos) << error.what();
        }
        // The list N must not be left behind empty or partly filled; the value read before it
        // stays.
        EXPECT_EQ(Describe(tree), R"({a="1"})") << "nothing half-made is left";
    }
}

// The bound is the document's length, whether the reader sees all of it at
// once, a file stream's buffer at a time, or a unit at a time.
TEST(SettingsReaderBadInput, TheIndexBoundDoesNotDependOnHowTheTextIsBuffered)
{
    struct Case {
        std::size_t Length; // code units of the whole document
        bool Accepted;
    };
    // 5001 children are charged 80,016 units: the allowance and 14,480 units of text.
    for (const Case& c : {Case{200000, true}, Case{15000, true}, Case{14000, false}}) {
        // An index of 5000 asks for children 0 to 5000, hence 5001. At 80,016 units in all each is
        // charged 16, and the allowance is the remaining 80,016 - 14,480 = 65,536 units. So 15,000
        // units of text are enough and 14,000 are not.
        WideString body = TANDREL_TEXT("<N index=\"5000\">\n</N>\n");
        const WideString filler = TANDREL_TEXT("<pad value=\"0123456789\"/>\n");
        const std::size_t frame = Document(TANDREL_TEXT("")).size();
        // The filler is 26 units long, so the text ends at most 25 units short of the wanted
        // length. That keeps both shorter cases on their own side of 14,480.
        while (frame + body.size() + filler.size() <= c.Length) {
            body += filler;
        }
        const WideString text = Document(body);

        TempFolder folder;
        const std::filesystem::path path = folder.Path("large.settings");
        WriteFileBytes(path, std::string(text.begin(), text.end())); // ASCII: one byte a unit
        std::basic_filebuf<WideChar> file;
        ASSERT_NE(file.open(path, std::ios::in), nullptr);
        Tessaly::CorvaneUtils::wmembuf memory(text.data(), text.data() + text.size());
        TrickleStreamBuf trickle(text);

        // The casts give the list a single element type. All three sources hold the same text, so
        // a difference between them can come only from how they hand it out.
        for (WideStreamBuf* buffer : {static_cast<WideStreamBuf*>(&memory), static_cast<WideStreamBuf*>(&file),
                                      static_cast<WideStreamBuf*>(&trickle)}) {
            SCOPED_TRACE(std::to_string(text.size()) + " units, source " +
                         (buffer == &memory ? "memory"
                          : buffer == &file ? "file"
                                            : "trickle"));
            WideIStream stream(buffer);
            CKivoProjectSettings tree;
            // N stands before all the filler, so an accepted case shows that the bound counts text
            // still to come and not just what has been read so far.
            if (c.Accepted) {
                EXPECT_NO_THROW(tree.Read(stream));
                const auto list = tree.Children().find(CKivoString(TANDREL_TEXT("N")));
                ASSERT_NE(list, tree.Children().end());
                EXPECT_EQ(list->second.size(), 5001u);
                // The many filler elements share one name and collapse into one value.
                EXPECT_EQ(tree.Values().size(), 1u) << "the last \"pad\" was read";
            } else {
                EXPECT_THROW(tree.Read(stream), CKivoReadLimitError);
                EXPECT_EQ(Describe(tree), "{}");
            }
        }
    }
}

TEST(SettingsReaderBadInput, ALongNameCountsAgainstTheBound)
{
    // Every empty child writes its name twice: 4001 children of a name of
    // 5000 units would make a 40-million-unit document of a 5000-unit one.
    const WideString name(5000, u'N');
    // The index of 4000 is accepted with a one-letter name in the next test, so it is the length
    // of the name that makes this one too large.
    EXPECT_THROW(ReadBody(TANDREL_TEXT("<") + name + TANDREL_TEXT(" index=\"4000\">\n</") + name + TANDREL_TEXT(">\n")),
                 CKivoReadLimitError);

    // A real document pays for each child in its own text.
    WideString body;
    // Each index is one past the end of the list, so no empty child is made to fill a gap and each
    // child has about 10,000 units of text of its own.
    for (int i = 0; i < 300; ++i) {
        body += TANDREL_TEXT("<") + name + TANDREL_TEXT(" index=\"") + W(std::to_string(i)) + TANDREL_TEXT("\">\n</") +
                name + TANDREL_TEXT(">\n");
    }
    const CKivoProjectSettings tree = ReadBody(body);
    EXPECT_EQ(tree.Children().at(CKivoString(name)).size(), 300u);
    // Writing repeats the name twice per child, just as the input does, so the output stays close
    // to the size of the input.
    EXPECT_LT(WriteText(tree).size(), 2 * Document(body).size());
}

TEST(SettingsReaderBadInput, ManyIndexesTogetherAreBoundedToo)
{
    // Each index alone is modest; together they ask for far more nodes than
    // the text could describe.
    WideString body;
    // Forty lists of 4001 children are 160,040 nodes, asked for by about a thousand units of text.
    // A bound applied to each index separately would let them all through.
    for (int i = 0; i < 40; ++i) {
        body += TANDREL_TEXT("<N") + W(std::to_string(i)) + TANDREL_TEXT(" index=\"4000\">\n</N") +
                W(std::to_string(i)) + TANDREL_TEXT(">\n");
    }
    EXPECT_THROW(ReadBody(body), CKivoReadLimitError);
    EXPECT_EQ(DepthOf(ReadBody(TANDREL_TEXT("<N index=\"4000\">\n</N>\n"))), 1) << "a sparse index alone is fine";
}

TEST(SettingsReaderBadInput, AHugeArraySizeReservesOnlyWhatTheInputCanHold)
{
    const WideString body = TANDREL_TEXT("<L size=\"2000000000\"> p q r </L>\n");
    const WideString text = Document(body);
    const CKivoProjectSettings tree = ReadText(text);
    const std::vector<WideString>& words = tree.Arrays().at(CKivoString(TANDREL_TEXT("L")));
    // The array takes words until the input ends, its own end tag and the root's included, so five
    // words come out instead of two billion.
    EXPECT_EQ(words, (std::vector<WideString>{TANDREL_TEXT("p"), TANDREL_TEXT("q"), TANDREL_TEXT("r"),
                                              TANDREL_TEXT("</L>"), TANDREL_TEXT("</settings>")}));
    // A reservation of the size as written would ask for two billion strings; a text cannot hold
    // more words than units, which is the limit used here.
    EXPECT_LE(words.capacity(), text.size());

    // The same must hold for a source that cannot tell how much is left.
    TrickleStreamBuf buffer(text);
    WideIStream stream(&buffer);
    CKivoProjectSettings trickled;
    trickled.Read(stream);
    EXPECT_EQ(trickled, tree);
}

// Each repeat appends to the list; growing it by just the new words would
// copy the whole list every time and leave each old copy in the tree's
// memory: quadratic in the repeats.
TEST(SettingsReaderBadInput, ManyRepeatsOfAnArrayTakeMemoryLinearInTheirWords)
{
    WideString body;
    for (int i = 0; i < 4000; ++i) {
        // Growing the list by two words per repeat would leave copies of 2, 4, 6 and so on up to
        // 8000 words, about 16 million in all, for a list that ends with 8000.
        body += TANDREL_TEXT("<L size=\"2\"> a b </L>\n");
    }
    const WideString text = Document(body);
    const CKivoProjectSettings tree = ReadText(text);
    EXPECT_EQ(tree.Arrays().at(CKivoString(TANDREL_TEXT("L"))).size(), 8000u);
    // The limit grows with the text, 16 bytes for each byte of it, so it allows for spare capacity
    // but not for a copy of the list per repeat.
    EXPECT_LT(tree.MemoryBytes(), 16 * text.size() * sizeof(WideChar));
}

} // namespace

// --- the deepest tree on a host thread's stack ---------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define TANDREL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested condition is needed because a compiler without __has_feature could not parse the
// call, even behind a defined() test in the same line.
#define TANDREL_TEST_UNDER_ASAN 1
#endif
#endif

// The host's threads have 1 MiB of stack; the sanitizers' larger frames get
// more room, as only the release build must fit.
#ifdef TANDREL_TEST_UNDER_ASAN
constexpr std::size_t HostThreadStack = std::size_t{16} << 20;
#else
constexpr std::size_t HostThreadStack = std::size_t{1} << 20;
#endif

// Runs work on a new thread with the given stack size and passes on what it throws.
void RunOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work)
{
    // The job lives in this function's frame and refers to the caller's work, which holds because
    // pthread_join waits for the thread before either goes away.
    struct Job {
        const std::function<void()>& work;
        std::exception_ptr error;
    } job{work, nullptr};
    pthread_attr_t attributes;
    // A failed ASSERT returns from this function alone and the caller goes on. The test below
    // starts its results at values that fail its checks, so work that did not run cannot pass.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    // POSIX threads are used directly because std::thread offers no way to choose the stack size.
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* running = static_cast<Job*>(argument);
            // An exception that left the thread's function would end the process, so it is carried
            // to the joining thread and thrown again there.
            try {
                running->work();
            } catch (...) {
                running->error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    // The attributes have no effect on a thread once it is created, and releasing them before the
    // check covers the failing case as well.
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    if (job.error) {
        std::rethrow_exception(job.error);
    }
}

TEST(SettingsReaderBadInput, TheDeepestTreeFitsAHostThreadStack)
{
    // Every level carries a value, an array and a second, empty child, so
    // each kind of entry is copied, compared, written and destroyed deep down.
    WideString open;
    WideString close;
    for (int i = 0; i < CKivoProjectSettings::MaxReadDepth; ++i) {
        // Opening index 1 creates child 0 as an empty filler, and the closing part then spells
        // that child out. Text and tree thus hold the same elements, which the size comparisons at
        // the end depend on.
        open += TANDREL_TEXT("<v value=\"level\"/>\n<L size=\"1\"> w </L>\n<N index=\"1\">\n");
        close += TANDREL_TEXT("</N>\n<N index=\"0\">\n</N>\n");
    }
    const WideString text = Document(open + close);
    TempFolder folder;
    const std::string file = folder.Path("deep.xml").string();

    int depth = 0;
    bool copiesEqual = false;
    bool written = false;
    WideString streamed;
    // All trees are created, copied and destroyed on the small stack; just the depth, the flags
    // and the streamed text leave the thread, to be checked after it has ended.
    RunOnThreadWithStack(HostThreadStack, [&] {
        auto tree = std::make_unique<CKivoProjectSettings>(ReadText(text));
        CKivoProjectSettings copy(*tree);
        CKivoProjectSettings assigned;
        assigned = copy;
        copiesEqual = copy == *tree && assigned == *tree;
        // The last child of the list is index 1, the one that carries the next level; following
        // the first would stop at the empty child 0.
        for (const CKivoProjectSettings* node = tree.get(); !node->Children().empty(); ++depth) {
            node = &node->Children().begin()->second.back();
        }
        streamed = WriteText(assigned);
        written = tree->Write(W(file));
        CKivoProjectSettings moved(std::move(copy));
        // The original is destroyed explicitly here, and the moved and assigned trees follow when
        // the work returns, so destruction at full depth also has to fit.
        tree.reset();
    });
    EXPECT_EQ(depth, CKivoProjectSettings::MaxReadDepth);
    EXPECT_TRUE(copiesEqual);
    EXPECT_TRUE(written);
    EXPECT_EQ(streamed.size(), text.size()) << "the same elements, regrouped";
    // The document is plain ASCII, so the file has one byte for each unit.
    EXPECT_EQ(ReadTextFileBytes(file).size(), text.size());
}

// Tags whose quotes, '>' and line feeds fall at each position of the tag
// scan's masks, and past them, read the same in whole blocks as in
// blocks too short for a mask, which are searched unit by unit.
namespace {

// The text drained into blocks of `blockUnits` units, which the tree takes
// over and outlives the buffer with.
CKivoProjectSettings ReadDrainedInBlocks(const WideString& text, std::size_t blockUnits)
{
    CKivoProjectSettings tree;
    Tessaly::CorvaneUtils::TextBlockBuffer blocks;
    for (std::size_t at = 0; at < text.size(); at += blockUnits) {
        // The last block takes what is left: 10 units in blocks of 4 give 4, 4 and 2.
        const std::size_t size = std::min(blockUnits, text.size() - at);
        // Nothing here frees this memory. Its ownership moves on with Append, so it must be a
        // separate allocation per block and already filled.
        auto* units = static_cast<WideChar*>(::operator new(size * sizeof(WideChar)));
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + size),
                  units);
        blocks.Append(units, size);
    }
    WideIStream stream(&blocks);
    tree.Read(stream);
    return tree;
}

} // namespace

TEST(SettingsReaderBlocks, TagsReadTheSameWhereverTheirSpecialsFallInARun)
{
    WideString body;
    // Each step lengthens the name by one unit, which moves everything after it along by one;
    // value lengths run from 0 to 6 and start over, so the distance between the quotes varies as
    // well.
    for (std::size_t length = 1; length <= 20; ++length) {
        const WideString name(length, TANDREL_TEXT('n'));
        const WideString value(length % 7, TANDREL_TEXT('v'));
        body += TANDREL_TEXT("<") + name + TANDREL_TEXT(" value=\"") + value + TANDREL_TEXT("\"/>\n");
        // The ">" lies inside the quotes and must not end the tag.
        body += TANDREL_TEXT("<q") + name + TANDREL_TEXT(" value=\"") + value + TANDREL_TEXT(">x\"/>\n");
        // The inner quotes belong to the value, which runs to the last quote of the tag; with four
        // quotes in all, the final ">" is outside them.
        body += TANDREL_TEXT("<f") + name + TANDREL_TEXT(" value=\"a\"b\"c") + value + TANDREL_TEXT("\"/>\n");
        // The 2 keeps the second word from being empty at lengths 7 and 14, where the value is.
        // Without it the array would find one word and take its own end tag as the second.
        body += TANDREL_TEXT("<s") + name + TANDREL_TEXT(" size=\"2\"> 1 ") + value + TANDREL_TEXT("2 </s") + name +
                TANDREL_TEXT(">\n");
        body += TANDREL_TEXT("<c") + name + TANDREL_TEXT(" index=\"0\">\n<w value=\"") + value +
                TANDREL_TEXT("\"/>\n</c") + name + TANDREL_TEXT(">\n");
        // A line feed inside the quotes makes the value empty and the rest of the element is
        // skipped, while in the next element it stands outside them and counts as ordinary.
        body += TANDREL_TEXT("<l") + name + TANDREL_TEXT(" value=\"") + value + TANDREL_TEXT("\nrest\"/>\n");
        body += TANDREL_TEXT("<e") + name + TANDREL_TEXT("\nvalue=\"") + value + TANDREL_TEXT("\"/>\n");
    }
    const WideString text = Document(body);
    const CKivoProjectSettings whole = ReadText(text);
    for (const std::size_t blockUnits : {std::size_t(1), std::size_t(5), std::size_t(15), std::size_t(16),
                                         std::size_t(17), std::size_t(33), std::size_t(64), std::size_t(97)}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockUnits) + " units");
        const CKivoProjectSettings tree = ReadDrainedInBlocks(text, blockUnits);
        EXPECT_EQ(Describe(tree), Describe(whole));
    }
    // Five of the seven elements per length are values of the root; the array and the child, with
    // the w inside it, are not. The count also shows that the trees compared above were not
    // equally incomplete.
    EXPECT_EQ(whole.Values().size(), 20u * 5u);
}

// Text drained in blocks is read where it lies; names, values and words that
// a block boundary cuts are kept whole all the same.
TEST(SettingsReaderBlocks, DrainedBlocksGiveTheSameTreeWhereverTheyAreCut)
{
    const WideString text = Document(TANDREL_TEXT("<Name value=\"a value\"/>\n<L size=\"3\"> alpha beta gamma </L>\n")
                                         TANDREL_TEXT("<N index=\"0\">\n<v value=\"inner\"/>\n</N>\n"));
    const CKivoProjectSettings expected = ReadText(text);
    // The small sizes cut through names, values, words and markers, while the last puts the whole
    // text into one block without a cut.
    for (const std::size_t blockUnits : {std::size_t(1), std::size_t(3), std::size_t(7), text.size()}) {
        SCOPED_TRACE("blocks of " + std::to_string(blockUnits) + " units");
        const CKivoProjectSettings tree = ReadDrainedInBlocks(text, blockUnits);
        // The blocks now belong to the tree, which outlives the buffer.
        EXPECT_EQ(Describe(tree), Describe(expected));
        EXPECT_EQ(WriteText(tree), WriteText(expected));
    }
}
