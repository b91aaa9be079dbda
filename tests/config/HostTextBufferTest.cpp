#include "config/HostTextBuffer.h"
#include "ConfigTestSupport.h"
#include "config/ConfigurationSteps.h"
#include "support/SettingsFixture.h"
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ConfigTest;
using namespace TestSupport;
using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::HostTextBuffer;

namespace {

// Hands over the text in blocks of the given sizes, in turn; after
// `failAfter` units it throws, as a host's stream may mid-read.
class BlockListReader final : public INativeStreamReader {
public:
    BlockListReader(WideString text, std::vector<std::size_t> sizes, std::size_t failAfter = WideString::npos)
        : m_text(std::move(text)), m_sizes(std::move(sizes)), m_failAfter(failAfter)
    {
    }
    bool EndOfStream() const override { return m_position >= m_text.size(); }
    WideChar ReadNext() const override { return m_text[m_position++]; }
    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        if (m_position >= m_failAfter) {
            throw std::runtime_error("host stream failed");
        }
        Locales.push_back(std::setlocale(LC_NUMERIC, nullptr));
        const std::size_t count = std::min({capacity, m_text.size() - m_position, m_sizes[m_calls++ % m_sizes.size()]});
        std::copy_n(m_text.data() + m_position, count, buffer);
        m_position += count;
        ended = m_position >= m_text.size();
        if (SwitchTo != nullptr && m_calls == 2) {
            std::setlocale(LC_NUMERIC, SwitchTo);
        }
        return count;
    }

    // LC_NUMERIC as each call found it; a locale to switch to in the second.
    mutable std::vector<std::string> Locales;
    const char* SwitchTo = nullptr;

private:
    WideString m_text;
    std::vector<std::size_t> m_sizes;
    std::size_t m_failAfter;
    mutable std::size_t m_position = 0;
    mutable std::size_t m_calls = 0;
};

CKivoProjectSettings ReadPulled(const INativeStreamReader& reader)
{
    HostTextBuffer buffer(reader, NumericLocale::Current());
    WideIStream stream(&buffer);
    CKivoProjectSettings tree;
    tree.Read(stream);
    return tree;
}

// Names that repeat in every node, values, words, a dropped element (index
// -1) that shares a name with kept ones, and a repeated array.
WideString RepeatingDocument(int nodes)
{
    WideString body = TANDREL_TEXT("<Features_BC index=\"0\">\n");
    for (int i = 0; i < nodes; ++i) {
        const WideString n = W(std::to_string(i));
        body += TANDREL_TEXT("<BC index=\"") + n + TANDREL_TEXT("\">\n<GUID value=\"{guid-") + n +
                TANDREL_TEXT("}\"/>\n<Name value=\"Boundary condition ") + n +
                TANDREL_TEXT("\"/>\n<Faces_Keys size=\"3\"> 1") + n + TANDREL_TEXT(" 22 333 </Faces_Keys>\n") +
                TANDREL_TEXT("<Faces_Keys size=\"1\"> 4") + n + TANDREL_TEXT(" </Faces_Keys>\n") +
                TANDREL_TEXT("<Dropped index=\"-1\">\n<GUID value=\"x\"/>\n<Late value=\"y\"/>\n</Dropped>\n") +
                TANDREL_TEXT("<Late value=\"z") + n + TANDREL_TEXT("\"/>\n</BC>\n");
    }
    return Document(body + TANDREL_TEXT("</Features_BC>\n"));
}

} // namespace

// Every token (tag, name, value, word) lies across a block boundary
// somewhere: the tree is the one the text in memory gives, and it holds
// nothing of the buffer once that is gone.
TEST(HostTextBuffer, ReadsAsTheTextInMemoryWhereverBlocksEnd)
{
    const WideString text = RepeatingDocument(40);
    const CKivoProjectSettings expected = ReadText(text);
    const std::vector<std::vector<std::size_t>> blockings = {
        {1}, {2, 3}, {7}, {1, 1000, 13}, {HostTextBuffer::BlockUnits}};
    for (const auto& sizes : blockings) {
        SCOPED_TRACE(sizes.front());
        const BlockListReader reader(text, sizes);
        const CKivoProjectSettings tree = ReadPulled(reader);
        EXPECT_EQ(tree, expected);
        EXPECT_EQ(WriteText(tree), WriteText(expected));
    }
}

TEST(HostTextBuffer, ATextLongerThanItsBlockIsReadWhole)
{
    const WideString text = RepeatingDocument(1500);
    ASSERT_GT(text.size(), 2 * HostTextBuffer::BlockUnits);
    const BlockListReader reader(text, {HostTextBuffer::BlockUnits});
    EXPECT_EQ(ReadPulled(reader), ReadText(text));
}

// Whether a child index is more than the document's length can hold does
// not depend on how much of it the buffer has pulled: the text is read ahead
// (and then read from there) until it has shown enough or ended.
TEST(HostTextBuffer, TheLimitOfChildrenSeesTheWholeText)
{
    const WideString child = TANDREL_TEXT("<N index=\"10000\">\n<V value=\"v\"/>\n</N>\n");
    for (const std::size_t padding : {std::size_t{1000}, 4 * HostTextBuffer::BlockUnits}) {
        SCOPED_TRACE(padding);
        const WideString text = Document(child + WideString(padding, u' ') + TANDREL_TEXT("<W value=\"w\"/>\n"));
        bool inMemoryRefused = false;
        CKivoProjectSettings expected;
        try {
            expected = ReadText(text);
        } catch (const CKivoReadLimitError&) {
            inMemoryRefused = true;
        }
        EXPECT_EQ(inMemoryRefused, padding < HostTextBuffer::BlockUnits);
        for (const std::size_t block : {std::size_t{100}, HostTextBuffer::BlockUnits}) {
            const BlockListReader reader(text, {block});
            if (inMemoryRefused) {
                EXPECT_THROW(ReadPulled(reader), CKivoReadLimitError);
            } else {
                EXPECT_EQ(ReadPulled(reader), expected);
            }
        }
    }
}

// Text after the root's end tag is still taken from the host, as when the
// whole stream was drained first: its failure there is the run's.
TEST(HostTextBuffer, TheRunTakesTheHostsStreamToItsEnd)
{
    const TempFolder folder;
    const WideString text = RepeatingDocument(3);
    const WideString trailing = text + WideString(5000, u' ');
    auto whole = std::make_shared<BlockListReader>(trailing, std::vector<std::size_t>{256});
    EXPECT_EQ(WriteProjectXmlConfigFile(*MakeProject(WidePath(folder, "out.xml"), whole, {})), ProjectStatus::Written);
    EXPECT_EQ(whole->Locales.size(), (trailing.size() + 255) / 256);
    auto failing = std::make_shared<BlockListReader>(trailing, std::vector<std::size_t>{256}, text.size() + 100);
    EXPECT_THROW(WriteProjectXmlConfigFile(*MakeProject(WidePath(folder, "out.xml"), failing, {})), std::runtime_error);
}

// A host that fails mid-read, or hands over nothing without its end, stops
// the read with its own error; the tree read so far is released.
TEST(HostTextBuffer, AFailureOfTheHostMidReadPasses)
{
    const WideString text = RepeatingDocument(30);
    for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{500}, text.size() / 2}) {
        SCOPED_TRACE(after);
        const BlockListReader reader(text, {97}, after);
        EXPECT_THROW(ReadPulled(reader), std::runtime_error);
    }
    const BlockListReader nothing(text, {50, 0});
    EXPECT_THROW(ReadPulled(nothing), InvalidProjectError);
}

// The host is called while the root holds LC_NUMERIC at "C": each call runs
// under the host's locale, and one it switches to in a call stays after the
// run, as when the whole text was drained before the root was made.
TEST(HostTextBuffer, TheHostIsCalledUnderItsOwnLocale)
{
    NumericLocale host(TestSupport::OtherLocaleName);
    if (!host.Active) {
        GTEST_SKIP() << TestSupport::OtherLocaleName << " is not installed";
    }
    const TempFolder folder;
    const WideString text = RepeatingDocument(30);
    for (const char* switchTo : {static_cast<const char*>(nullptr), "C"}) {
        SCOPED_TRACE(switchTo == nullptr ? "stays" : switchTo);
        NumericLocale run(TestSupport::OtherLocaleName);
        auto reader = std::make_shared<BlockListReader>(text, std::vector<std::size_t>{300});
        reader->SwitchTo = switchTo;
        EXPECT_EQ(WriteProjectXmlConfigFile(
                      *MakeProject(WidePath(folder, "out.xml"), reader, {{TANDREL_TEXT("{guid-1}"), 1}})),
                  ProjectStatus::Written);
        ASSERT_GT(reader->Locales.size(), 2u);
        EXPECT_EQ(reader->Locales[0], TestSupport::OtherLocaleName);
        EXPECT_EQ(reader->Locales.back(), switchTo == nullptr ? TestSupport::OtherLocaleName : switchTo);
        EXPECT_EQ(NumericLocale::Current(), switchTo == nullptr ? TestSupport::OtherLocaleName : switchTo);
    }
}

// An array's words are taken a block's run at a time: every kind of
// whitespace between them, and units that are not whitespace (control,
// punctuation, non-ASCII, a lone surrogate) at each place of an eight-unit
// run, give the words the text holds however the blocks fall.
TEST(HostTextBuffer, ArrayWordsAreTheTextsWordsWhereverBlocksEnd)
{
    const WideString separators[] = {TANDREL_TEXT(" "),    TANDREL_TEXT("  "),   TANDREL_TEXT("\t"),
                                     TANDREL_TEXT("\r\n"), TANDREL_TEXT("\v\f"), TANDREL_TEXT(" \n \t ")};
    const WideChar odd[] = {0x01, 0x1F, 0x21, 0x7F, 0x85, 0xA0, 0x3000, 0xD800, 0xFFFF};
    std::vector<WideString> words;
    for (const WideChar unit : odd) {
        for (std::size_t at = 0; at < 10; ++at) {
            WideString word = TANDREL_TEXT("1234567890");
            word[at] = unit;
            words.push_back(word.substr(0, std::max<std::size_t>(at + 1, words.size() % 11 + 1)));
        }
    }
    WideString body =
        TANDREL_TEXT("<Node index=\"0\">\n<Keys size=\"") + W(std::to_string(words.size())) + TANDREL_TEXT("\">");
    for (std::size_t i = 0; i < words.size(); ++i) {
        body += separators[i % std::size(separators)] + words[i];
    }
    body += TANDREL_TEXT(" </Keys>\n<After value=\"v\"/>\n</Node>\n");
    const WideString text = Document(body);
    const std::vector<std::vector<std::size_t>> blockings = {{1}, {2, 3},  {5},
                                                             {8}, {13, 1}, {HostTextBuffer::BlockUnits}};
    for (const auto& sizes : blockings) {
        SCOPED_TRACE(sizes.front());
        const BlockListReader reader(text, sizes);
        const CKivoProjectSettings tree = ReadPulled(reader);
        CKivoProjectSettings node;
        std::vector<WideString> read;
        WideString after;
        ASSERT_TRUE(tree.GetChild(TANDREL_TEXT("Node"), node));
        ASSERT_TRUE(node.GetArray(TANDREL_TEXT("Keys"), read));
        EXPECT_EQ(read, words);
        EXPECT_TRUE(node.GetValue(TANDREL_TEXT("After"), after));
        EXPECT_EQ(after, TANDREL_TEXT("v"));
    }
}

// Words and values copied out of the blocks keep every unit in its place,
// whatever their length: each length from none to beyond the short copies'
// steps.
TEST(HostTextBuffer, CopiedTextsOfEveryLengthKeepTheirUnits)
{
    const auto textOf = [](std::size_t length, std::size_t seed) {
        WideString text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<WideChar>(u'A' + (i * 7 + seed) % 58));
        }
        return text;
    };
    constexpr std::size_t Longest = 70;
    std::vector<WideString> words;
    WideString body = TANDREL_TEXT("<Node index=\"0\">\n");
    for (std::size_t length = 0; length <= Longest; ++length) {
        body += TANDREL_TEXT("<V") + W(std::to_string(length)) + TANDREL_TEXT(" value=\"") + textOf(length, 1) +
                TANDREL_TEXT("\"/>\n");
        if (length != 0) {
            words.push_back(textOf(length, 2));
        }
    }
    body += TANDREL_TEXT("<Words size=\"") + W(std::to_string(words.size())) + TANDREL_TEXT("\">");
    for (const WideString& word : words) {
        body += TANDREL_TEXT(" ") + word;
    }
    body += TANDREL_TEXT(" </Words>\n</Node>\n");
    const WideString text = Document(body);
    for (const std::size_t size : {std::size_t(7), std::size_t(64), HostTextBuffer::BlockUnits}) {
        SCOPED_TRACE(size);
        const BlockListReader reader(text, {size});
        const CKivoProjectSettings tree = ReadPulled(reader);
        CKivoProjectSettings node;
        ASSERT_TRUE(tree.GetChild(TANDREL_TEXT("Node"), node));
        for (std::size_t length = 0; length <= Longest; ++length) {
            WideString value;
            const WideString name = TANDREL_TEXT("V") + W(std::to_string(length));
            EXPECT_TRUE(node.GetValue(name.c_str(), value));
            EXPECT_EQ(value, textOf(length, 1)) << length;
        }
        std::vector<WideString> read;
        ASSERT_TRUE(node.GetArray(TANDREL_TEXT("Words"), read));
        EXPECT_EQ(read, words);
    }
}
