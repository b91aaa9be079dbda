/*
 * Holds InputTextReader, which gives out its input a piece at a time, to the message the same
 * bytes give when decoded whole. WholeInputMessage makes the expected text, ReadToTheEnd drains a
 * reader, and the two must agree for each entry of Documents. Outside Windows the bytes also come
 * through descriptor 0, which is put back after each reading.
 */
#include "InputFile.h"
#include "ToolError.h"
#include "support/TempFolder.h"

#include "platform/InputEncoding.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

using TandrelTool::InputTextReader;

namespace {

// What the reader must say of a byte that does not decode: the message
// made from the bytes held whole.
std::string WholeInputMessage(const std::string& bytes)
{
    try {
        Tessaly::CorvaneUtils::Utf8::DecodeTextFile(bytes);
    } catch (const Tessaly::CorvaneUtils::Utf8::DecodeError& error) {
        return error.what() + Tessaly::CorvaneUtils::InputEncoding::DecodeErrorDetail(error, bytes);
    }
    return "decoded";
}

std::string ReadToTheEnd(InputTextReader& reader)
{
    // Fewer units than a full 64 KB block of these documents decodes to, so such a block lasts
    // over several calls.
    std::vector<WideChar> room(4000);
    bool ended = false;
    try {
        while (!ended) {
            reader.ReadUnits(room.data(), room.size(), ended);
        }
    } catch (const TandrelTool::ToolInputError& error) {
        return error.what();
    }
    // The same word as WholeInputMessage gives, so a document that decodes must do so on both
    // sides.
    return "decoded";
}

std::string Lines(std::size_t count, const std::string& line)
{
    std::string lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines += line;
    }
    return lines;
}

// In "blocks on", 8000 lines of 22 bytes put the bad byte at offset 176014, in the third block.
struct Document {
    const char* Name;
    std::string Bytes;
};

// Bad bytes where the reader's blocks (64 KB) put them in every relation to
// a block's start; and one file that decodes.
const Document Documents[] = {
    {"in the first block", "<a value=\"1\"/>\n<b value=\"\xC3\x28\"/>\n"},
    {"blocks on", Lines(8000, "<Note value=\"ok \xC3\xA9\"/>\n") + "<Name value=\"W\xE4rme\"/>\n"},
    {"after a byte-order mark", "\xEF\xBB\xBF" + Lines(5000, "<N value=\"\xE2\x82\xAC\"/>\n") + "\xFF\n"},
    {"cut off at the end of a long line", "\n\n\n" + std::string(200000, 'y') + "\xC3"},
    {"a sequence across a block's end before it", std::string(65535, 'x') + "\xC3\xA9\n" + Lines(100, "z\n") + "\x80"},
    {"none", Lines(9000, "<Note value=\"\xD0\xB6 \xF0\x9F\x98\x80\"/>\n")},
};

TEST(InputTextReader, SaysWhereAByteDoesNotDecodeAsTheWholeInputWould)
{
    TestSupport::TempFolder folder;
    for (const Document& document : Documents) {
        SCOPED_TRACE(document.Name);
        const std::string path = folder.Path("input.settings").string();
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a reader opens it.
        std::ofstream(path, std::ios::binary) << document.Bytes;
        const std::string expected = WholeInputMessage(document.Bytes);
        {
            InputTextReader file(path, "input.settings", false);
            EXPECT_EQ(ReadToTheEnd(file), expected) << "a file by its path";
        }
#if !defined(_WIN32)
        // Standard input: a regular file, one entered after other bytes
        // (offsets count from where the reading began), and a pipe.
        const int saved = ::dup(STDIN_FILENO);
        ASSERT_GE(saved, 0);
        // Takes over fd, which is closed here once descriptor 0 stands for it. The duplicate
        // shares its offset, so a seek made before the call still holds.
        const auto readStandardInput = [&](int fd) {
            ::dup2(fd, STDIN_FILENO);
            ::close(fd);
            InputTextReader standardInput("", "standard input", true);
            const std::string said = ReadToTheEnd(standardInput);
            ::dup2(saved, STDIN_FILENO);
            return said;
        };
        EXPECT_EQ(readStandardInput(::open(path.c_str(), O_RDONLY)), expected) << "a file on standard input";

        // The prefix is 7 bytes, so the seek to 7 lands on the document's first byte.
        std::ofstream(path, std::ios::binary) << "before\n" << document.Bytes;
        const int entered = ::open(path.c_str(), O_RDONLY);
        ASSERT_EQ(::lseek(entered, 7, SEEK_SET), 7);
        EXPECT_EQ(readStandardInput(entered), expected) << "a file on standard input, entered after its start";

        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // A pipe holds a limited amount, so a long document has to be written while it is read.
        // Closing the write end gives the reader its end of input.
        std::thread writer([&] {
            for (std::size_t at = 0; at < document.Bytes.size();) {
                const ssize_t count = ::write(ends[1], document.Bytes.data() + at, document.Bytes.size() - at);
                if (count <= 0) {
                    break;
                }
                // A write may take only part of what it is offered.
                at += static_cast<std::size_t>(count);
            }
            ::close(ends[1]);
        });
        const std::string fromPipe = readStandardInput(ends[0]);
        // Joined after the reading, since the writer may be waiting for room in the pipe.
        writer.join();
        EXPECT_EQ(fromPipe, expected) << "a pipe on standard input";
        ::close(saved);
#endif
    }
}

} // namespace
