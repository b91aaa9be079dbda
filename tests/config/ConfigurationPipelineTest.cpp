/*
 * Checks that ReadAllCharacters drains a stream completely and in order, whether the source
 * delivers single units or blocks of uneven length, and that an exception of the source gets
 * through. The texts come from AllUnits, and their lengths lie around multiples of
 * DrainBufferUnits, where an error at a block boundary would show.
 */
#include "ConfigTestSupport.h"
#include "config/ConfigurationSteps.h"

#include <algorithm>

using namespace ConfigTest;
using namespace TestSupport;

namespace {

// Every 16-bit value in turn: NUL, line ends and lone surrogates included.
WideString AllUnits(std::size_t length)
{
    WideString text(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
        // 7919 is odd, so 65536 consecutive indexes give each 16-bit value once; the text starts
        // 0, 7919, 15838. Neighbouring units differ, so a lost or swapped one is noticed.
        text[i] = static_cast<WideChar>(i * 7919u);
    }
    return text;
}

// A host side that hands over its text in short, uneven blocks.
class ShortBlockReader final : public INativeStreamReader {
public:
    explicit ShortBlockReader(WideString text) : m_text(std::move(text)) {}
    bool EndOfStream() const override { return m_position >= m_text.size(); }
    WideChar ReadNext() const override { return m_text[m_position++]; }
    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        // Successive calls offer 1, 2, 3 and so on up to 1000 units, then 1 again, cut to the
        // capacity and to what is left.
        const std::size_t count = std::min({capacity, m_text.size() - m_position, 1 + m_calls++ % 1000});
        std::copy_n(m_text.data() + m_position, count, buffer);
        m_position += count;
        // Already true with the block that holds the last units, so the caller must keep that
        // block. Empty text gives zero units and true.
        ended = m_position >= m_text.size();
        return count;
    }

private:
    WideString m_text;
    mutable std::size_t m_position = 0;
    mutable std::size_t m_calls = 0;
};

} // namespace

TEST(ReadAllCharacters, DrainsEveryUnitWithAlternatingCalls)
{
    const std::size_t lengths[] = {
        0, 1, 2, DrainBufferUnits - 1, DrainBufferUnits, DrainBufferUnits + 1, 300000, 2 * DrainBufferUnits + 5};
    for (const std::size_t n : lengths) {
        const WideString text = AllUnits(n);
        CountingReader reader(text);
        const std::vector<WideChar> drained = ReadAllCharacters(reader);
        EXPECT_TRUE(std::equal(drained.begin(), drained.end(), text.begin(), text.end())) << n;
        // One check before each unit and a last one that reports the end: 2 units take 3 checks
        // and 2 reads, and empty text takes a single check.
        EXPECT_EQ(reader.EndOfStreamCalls, n + 1);
        EXPECT_EQ(reader.ReadNextCalls, n);
        EXPECT_EQ(reader.OutOfOrderCalls, 0u) << n;
    }
}

TEST(ReadAllCharacters, AcceptsBlocksShorterThanAsked)
{
    for (const std::size_t n : {std::size_t{0}, std::size_t{999}, DrainBufferUnits + 3, std::size_t{700001}}) {
        const WideString text = AllUnits(n);
        ShortBlockReader reader(text);
        const std::vector<WideChar> drained = ReadAllCharacters(reader);
        EXPECT_TRUE(std::equal(drained.begin(), drained.end(), text.begin(), text.end())) << n;
    }
}

TEST(ReadAllCharacters, ExceptionOfTheSourcePasses)
{
    EXPECT_THROW(ReadAllCharacters(ThrowingReader()), std::runtime_error);
}
