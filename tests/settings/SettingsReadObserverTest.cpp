/*
 * Checks what the settings reader reports to an observer, and that observing changes nothing about
 * the read. Recording classes turn the observer's events and the callback's calls into plain text
 * that can be compared as a whole. The Buffers table reads a document through three kinds of
 * stream buffer, and nearly every test loops over it, so events and line numbers have to come out
 * the same wherever the input happens to be split. The remaining tests cover the lifetime of
 * reported values and the line given for input that stops early or is empty.
 */
#include "settings/SettingsReadObserver.h"
#include "platform/TextBlockBuffer.h"
#include "platform/wmembuf.h"
#include "support/SettingsFixture.h"
#include "support/TrickleStreamBuf.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace TestSupport;
using Tessaly::CorvaneUtils::ISettingsReadObserver;

// Everything the reader reports, one event a line.
class RecordingObserver final : public ISettingsReadObserver {
public:
    std::string Log;

    // The views are copied into the log during the call, so the log does not depend on how long
    // the reader keeps the text behind them.
    void HeaderLine(std::size_t line, WideStringView text) override { Add(line, "header " + Narrow(WideString(text))); }
    void TextBetweenElements(std::size_t line, WideStringView text) override
    {
        Add(line, "text " + Narrow(WideString(text)));
    }
    void NodeStarted(std::size_t line, WideStringView name, int index, WideStringView tag) override
    {
        Add(line,
            "start " + Narrow(WideString(name)) + "[" + std::to_string(index) + "] <" + Narrow(WideString(tag)) + ">");
    }
    void NodeEnded(std::size_t line) override { Add(line, "end"); }
    // The unnamed fourth argument is not logged, so a change in it would not show in these
    // comparisons. An entry without a value marker is spelled out, which keeps it apart from one
    // whose value is empty.
    void ValueRead(std::size_t line, WideStringView name, WideStringView value, WideStringView, bool marked) override
    {
        Add(line, "value " + Narrow(WideString(name)) + (marked ? "=" : " (no marker)=") + Narrow(WideString(value)));
    }
    // Two indexes split the word list: words from firstNew on go into the log, and those from
    // firstInText on must be found in text.
    void ArrayRead(std::size_t line, WideStringView name, int size, const CKivoProjectSettings::WordList& words,
                   std::size_t firstNew, WideStringView text, std::size_t firstInText, WideStringView after,
                   bool afterRead) override
    {
        // The words said to be read from the text are its words, in order.
        std::size_t at = 0;
        for (std::size_t i = firstInText; i < words.size(); ++i) {
            at = text.find(words[i].View(), at);
            if (at == WideStringView::npos) {
                ADD_FAILURE() << "word " << i << " of " << Narrow(WideString(name)) << " is not in its text";
                break;
            }
            // Moves past the word just found, so a repeated word needs a second occurrence and
            // words out of order fail. In " p q " p is found at 1, the search goes on from 2, and
            // q is found at 3.
            at += words[i].size();
        }
        std::string entry = "array " + Narrow(WideString(name)) + " size " + std::to_string(size) + ":";
        for (std::size_t i = firstNew; i < words.size(); ++i) {
            entry += " " + Narrow(words[i].str());
        }
        // When afterRead is false the content of after is ignored, so a missing word is logged
        // differently from an empty one.
        entry += afterRead ? " then " + Narrow(WideString(after)) : std::string(" then nothing");
        Add(line, entry);
    }
    void InputEnded(std::size_t line) override { Add(line, "input ended"); }

private:
    void Add(std::size_t line, const std::string& entry) { Log += std::to_string(line) + ": " + entry + "\n"; }
};

// The callback calls, in order.
class RecordingCallback final : public CKivoProjectSettings::IFindAndReplaceExcelParameters {
public:
    std::string Log;
    void Find(const WideString& name, const WideString& value) override
    {
        Log += "F(" + Narrow(name) + "," + Narrow(value) + ")";
    }
    // Logs how many values the node holds at the moment of the call. Two reads thus have equal
    // logs only if the callback also came at the same stage of filling the node.
    void Replace(CKivoProjectSettings& node) override { Log += "R" + std::to_string(node.Values().size()); }
    void Reset() override { Log += "S"; }
};

// The same text through each kind of stream buffer the reader knows: in
// memory, drained blocks (small ones, so that tags and words cross them),
// and a buffer that hands out one unit at a time.
using Read = std::function<void(const WideString& text, CKivoProjectSettings& tree,
                                const CKivoProjectSettings::CallbackPtr& callback, ISettingsReadObserver* observer)>;

// The one place that chooses between the observed and the plain read: a null observer means
// tree.Read. The buffer belongs to the caller and has to outlive the call; the stream lives only
// inside it.
void ReadThrough(WideStreamBuf& buffer, CKivoProjectSettings& tree, const CKivoProjectSettings::CallbackPtr& callback,
                 ISettingsReadObserver* observer)
{
    WideIStream stream(&buffer);
    if (observer != nullptr) {
        Tessaly::CorvaneUtils::ReadObserved(tree, stream, callback, *observer);
    } else {
        tree.Read(stream, callback);
    }
}

const std::pair<const char*, Read> Buffers[] = {
    {"memory",
     [](const WideString& text, CKivoProjectSettings& tree, const CKivoProjectSettings::CallbackPtr& callback,
        ISettingsReadObserver* observer) {
         Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
         ReadThrough(buffer, tree, callback, observer);
     }},
    {"blocks",
     [](const WideString& text, CKivoProjectSettings& tree, const CKivoProjectSettings::CallbackPtr& callback,
        ISettingsReadObserver* observer) {
         Tessaly::CorvaneUtils::TextBlockBuffer buffer;
         // Blocks of seven units, the last one shorter: 16 units arrive as 7, 7 and 2. The tag
         // <settings> has ten units, so it can never lie within a single block. An empty text
         // appends no block at all.
         for (std::size_t at = 0; at < text.size(); at += 7) {
             const std::size_t size = std::min<std::size_t>(7, text.size() - at);
             // Each block is its own allocation, so neighbouring blocks are not contiguous and a
             // tag that crosses them cannot be viewed in place.
             auto* units = static_cast<WideChar*>(::operator new(size * sizeof(WideChar)));
             std::memcpy(units, text.data() + at, size * sizeof(WideChar));
             buffer.Append(units, size);
         }
         ReadThrough(buffer, tree, callback, observer);
     }},
    {"trickle",
     [](const WideString& text, CKivoProjectSettings& tree, const CKivoProjectSettings::CallbackPtr& callback,
        ISettingsReadObserver* observer) {
         TrickleStreamBuf buffer(text);
         ReadThrough(buffer, tree, callback, observer);
     }},
};

TEST(SettingsReadObserver, ReportsWhatTheReaderMeetsWithItsLine)
{
    const WideString text = TANDREL_TEXT("<?xml version=\"1.0\"?>\n") TANDREL_TEXT("<settings>\n")
        TANDREL_TEXT("<A value=\"x\"/>\n") TANDREL_TEXT(" stray <L size=\"3\"> p q </L>\n")
            TANDREL_TEXT("<B index=\"1\">\n") TANDREL_TEXT("<C value=\"y\"/>\n") TANDREL_TEXT("</X>\n")
                TANDREL_TEXT("</B>\n") TANDREL_TEXT("<N index=\"-1\">\n</N>\n") TANDREL_TEXT("</settings>\n");
    const std::string expected = "1: header <?xml version=\"1.0\"?>\n"
                                 "2: header <settings>\n"
                                 "3: value A=x\n"
                                 "4: text stray \n"
                                 "4: array L size 3: p q </L> then <B\n"
                                 "5: text index=\"1\">\n"
                                 "6: value C=y\n"
                                 "7: value /X (no marker)=\n"
                                 "8: value /B (no marker)=\n"
                                 "9: start N[-1] <N index=\"-1\">\n"
                                 "10: end\n"
                                 "11: end\n";
    for (const auto& [name, read] : Buffers) {
        SCOPED_TRACE(name);
        RecordingObserver observer;
        CKivoProjectSettings tree;
        read(text, tree, {}, &observer);
        EXPECT_EQ(observer.Log, expected);
    }
}

TEST(SettingsReadObserver, LeavesTheTreeAndTheCallbackCallsAsTheyAre)
{
    // The documents stress the places where an observed read could drift from a plain one:
    // repeated names and array names, indexes out of order and used twice, an array that asks for
    // more words than stand before its end tag, an end tag with another name, input that stops
    // early, an empty input, and a value nested two nodes deep.
    const WideString documents[] = {
        Document(TANDREL_TEXT("<A value=\"1\"/>\n<A value=\"2\"/>\n<L size=\"2\"> a b </L>\n<L size=\"1\"> c </L>\n")
                     TANDREL_TEXT("<K index=\"2\">\n<V value=\"v\"/>\n</K>\n<K index=\"0\">\n</K>\n<K index=\"0\">\n<W "
                                  "value=\"w\"/>\n") TANDREL_TEXT("</K>\n")),
        Document(TANDREL_TEXT("<!-- note -->\n<S size=\"4\"> x </S>\n<T value=\"t\"/>\n<U index=\"0\">\n</Y>\n")),
        TANDREL_TEXT("<settings>\n<only value=\"1\"/>\n"),
        TANDREL_TEXT(""),
        Document(
            TANDREL_TEXT("<E index=\"0\">\n<Deep index=\"0\">\n<ExcelParameterType value=\"1077\"/>\n</Deep>\n</E>\n")),
    };
    for (const WideString& text : documents) {
        SCOPED_TRACE(Narrow(text));
        for (const auto& [name, read] : Buffers) {
            SCOPED_TRACE(name);
            // Each read gets its own callback and tree, so that nothing from the first read can
            // leak into the second and hide a difference.
            auto plainCallback = boost::make_shared<RecordingCallback>();
            auto observedCallback = boost::make_shared<RecordingCallback>();
            CKivoProjectSettings plain;
            CKivoProjectSettings observed;
            RecordingObserver observer;
            read(text, plain, plainCallback, nullptr);
            read(text, observed, observedCallback, &observer);
            EXPECT_EQ(observed, plain);
            EXPECT_EQ(observedCallback->Log, plainCallback->Log);
            // Guards the comparison itself: if the observer were never called, both reads would
            // agree trivially. The empty document is let off here.
            EXPECT_FALSE(observer.Log.empty() && !text.empty());
        }
    }
}

// A stored value's view is the tree's text itself, which an observer may keep
// (whether the tag lay in one block or was put together from several).
TEST(SettingsReadObserver, AStoredValueIsTheTreesOwnText)
{
    // Keeps the views themselves without copying the characters, because the test compares
    // addresses.
    struct ValueViews final : ISettingsReadObserver {
        std::vector<std::pair<WideStringView, WideStringView>> Values;
        void HeaderLine(std::size_t, WideStringView) override {}
        void TextBetweenElements(std::size_t, WideStringView) override {}
        void NodeStarted(std::size_t, WideStringView, int, WideStringView) override {}
        void NodeEnded(std::size_t) override {}
        void ValueRead(std::size_t, WideStringView name, WideStringView value, WideStringView, bool) override
        {
            Values.emplace_back(name, value);
        }
        void ArrayRead(std::size_t, WideStringView, int, const CKivoProjectSettings::WordList&, std::size_t,
                       WideStringView, std::size_t, WideStringView, bool) override
        {
        }
        void InputEnded(std::size_t) override {}
    };
    // The first value has 38 units and is bound to span several blocks of seven, the second lies
    // in a child node, and the third is empty, where the view must still point at the stored text.
    const WideString text = Document(TANDREL_TEXT("<A value=\"{C44487DC-FC64-EA50-C79D-01086E67F799}\"/>\n")
                                         TANDREL_TEXT("<K index=\"0\">\n<V value=\"v\"/>\n</K>\n<Z value=\"\"/>\n"));
    for (const auto& [name, read] : Buffers) {
        SCOPED_TRACE(name);
        ValueViews observer;
        CKivoProjectSettings tree;
        read(text, tree, {}, &observer);
        // Fatal on failure, as the loop below indexes three entries.
        ASSERT_EQ(observer.Values.size(), 3u);
        const CKivoProjectSettings& child = tree.Children().find(TANDREL_TEXT("K"))->second.front();
        // The node that holds each value, in reading order: A in the root, V in the child K, Z in
        // the root again.
        const CKivoProjectSettings* holders[] = {&tree, &child, &tree};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& [valueName, value] = observer.Values[i];
            const CKivoProjectSettings::Text& stored = holders[i]->Values().find(WideString(valueName))->second;
            // Compared only after the whole read, so the text of A has to stay where it is while K
            // and Z are added to the tree. The reference to stored matters too, since a copy could
            // have an address of its own.
            EXPECT_EQ(value.data(), stored.data()) << Narrow(WideString(valueName));
            EXPECT_EQ(value.size(), stored.size());
        }
    }
}

// A cut-off document ends on the line its last unit is on: a final line
// feed ends that line rather than starting another, also when the feed was
// the last unit of a block the reader has left.
TEST(SettingsReadObserver, AnInputCutOffEndsOnTheLineOfItsLastUnit)
{
    const std::pair<WideString, std::size_t> cases[] = {
        {TANDREL_TEXT("<?xml?>\n<settings>\n<A index=\"0\">\n<B value=\"1\"/>\n"), 4},
        {TANDREL_TEXT("<?xml?>\n<settings>\n<A index=\"0\">\n<B value=\"1\"/>"), 4},
        {TANDREL_TEXT("<?xml?>\n<settings>\n<A index=\"0\">\n<B value=\"1\"/>\n\n"), 5},
        {TANDREL_TEXT("<?xml?>\n<settings>\n<L size=\"3\"> a b\n"), 3},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(Narrow(text));
        for (const auto& [name, read] : Buffers) {
            SCOPED_TRACE(name);
            RecordingObserver observer;
            CKivoProjectSettings tree;
            read(text, tree, {}, &observer);
            const std::string ended = std::to_string(line) + ": input ended\n";
            // Keeps the subtraction below from wrapping around when the log is shorter than the
            // expected ending, which would make substr throw.
            ASSERT_GE(observer.Log.size(), ended.size());
            EXPECT_EQ(observer.Log.substr(observer.Log.size() - ended.size()), ended);
        }
    }
}

TEST(SettingsReadObserver, AnEmptyInputReportsOnlyItsEnd)
{
    RecordingObserver observer;
    CKivoProjectSettings tree;
    Buffers[0].second(TANDREL_TEXT(""), tree, {}, &observer);
    EXPECT_EQ(observer.Log, "1: input ended\n");
}

} // namespace
