/*
 * Reads a file or standard input, either as raw bytes in one string or as decoded text a block at
 * a time. For text, the first request opens the input and looks at its first bytes for an encoding
 * to refuse; after that, decoding what the buffer holds alternates with refilling it. Bytes that
 * have left the buffer stay counted, so a decoding failure can be placed in the whole input.
 * System errors and undecodable bytes both end in a ToolInputError with the caller's name for the
 * input.
 */
#include "InputFile.h"

#include "Descriptor.h"
#include "SystemFile.h"
#include "ToolError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace TandrelTool {
namespace {

// 65536, used as the byte size of the read buffers and as the number of units ReadInputText asks
// for at a time.
constexpr std::size_t ByteBlock = 1 << 16;
// As many first bytes as UnreadableEncoding looks at.
constexpr std::size_t SniffedBytes = 64;

// This overload hides the one-argument function of the enclosing namespace, so the call inside has
// to be qualified.
int OpenForReading(const std::string& path, const std::string& name)
{
    const int fd = TandrelTool::OpenForReading(path);
    if (fd < 0) {
        throw ToolInputError(name, std::string("cannot open: ") + std::strerror(errno));
    }
    return fd;
}

// Up to `size` bytes; 0 at the end of the file.
std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& name)
{
    for (;;) {
        const long long count = ReadDescriptor(fd, buffer, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        // A signal that arrives before any byte was read is no failure: the read is simply started
        // again.
        if (errno != EINTR) {
            throw ToolInputError(name, std::string("cannot read: ") + std::strerror(errno));
        }
    }
}

std::string ReadAll(const Descriptor& file, const std::string& name)
{
    std::string bytes;
    struct stat status {};
    // The size is only a hint for the reservation. The loop below reads to the real end, so a
    // pipe, or a file that grows meanwhile, still comes out whole.
    if (::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    char block[ByteBlock];
    while (const std::size_t count = ReadSome(file.Get(), block, sizeof block, name)) {
        bytes.append(block, count);
    }
    return bytes;
}

} // namespace

std::string ReadFileBytes(const std::string& path, const std::string& name)
{
    const Descriptor file(OpenForReading(path, name));
    return ReadAll(file, name);
}

std::string ReadStandardInputBytes()
{
    return ReadAll(Descriptor(STDIN_FILENO), "standard input");
}

InputTextReader::InputTextReader(std::string path, std::string name, bool fromStandardInput)
    : m_path(std::move(path)), m_name(std::move(name)), m_fromStandardInput(fromStandardInput)
{
}

InputTextReader::~InputTextReader()
{
    Close();
}

void InputTextReader::Open()
{
    // The buffer doubles as the mark that the input was opened.
    if (m_bytes) {
        return;
    }
    // Allocated before the file is opened, so that running out of memory leaves no descriptor
    // behind. It becomes m_bytes only once the open succeeded, so a failed open leaves the reader
    // unopened.
    auto bytes = std::make_unique<char[]>(ByteBlock);
    m_fd = m_fromStandardInput ? STDIN_FILENO : OpenForReading(m_path, m_name);
    m_bytes = std::move(bytes);
    m_start = RegularFileOffset(m_fd);
}

void InputTextReader::Close() noexcept
{
    if (m_fd > STDERR_FILENO) {
        ::close(m_fd);
    }
    // Makes a second Close harmless, such as the destructor's after the end was reached.
    m_fd = -1;
}

Tessaly::CorvaneUtils::InputEncoding::TextPosition InputTextReader::PassedPosition()
{
    if (m_start < 0) {
        return m_passed;
    }
    // Only for a message: the bytes passed, read again from where the
    // reading began into a buffer of their own.
    Tessaly::CorvaneUtils::InputEncoding::TextPosition position;
    // When the input cannot be rewound, the position stays at its starting value and the decoding
    // error is still reported.
    if (m_fd < 0 || !SeekDescriptor(m_fd, m_start)) {
        return position;
    }
    const auto block = std::make_unique<char[]>(ByteBlock);
    // With 100000 bytes passed, this reads 65536 and then 34464. A file that has become shorter
    // ends the loop early.
    for (std::size_t left = m_passedBytes; left != 0;) {
        const long long count = ReadDescriptor(m_fd, block.get(), std::min(left, ByteBlock));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        position.Advance(std::string_view(block.get(), static_cast<std::size_t>(count)));
        left -= static_cast<std::size_t>(count);
    }
    return position;
}

// Drops the decoded bytes, moves the rest to the front and fills up behind it. With m_begin 65534
// and m_end 65536, two bytes move to offset 0 and 65534 may be read.
void InputTextReader::ReadMore()
{
    // Has to come before the move below, which overwrites these bytes.
    if (m_start < 0) {
        m_passed.Advance(std::string_view(m_bytes.get(), m_begin));
    }
    m_passedBytes += m_begin;
    // What is left is the start of a sequence that the next bytes complete.
    std::memmove(m_bytes.get(), m_bytes.get() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    // A full buffer would ask for 0 bytes, and the 0 returned would pass for the end of the input.
    // There has to be room here.
    const std::size_t count = ReadSome(m_fd, m_bytes.get() + m_end, ByteBlock - m_end, m_name);
    if (count == 0) {
        m_atEnd = true;
        // A regular file stays open until its last bytes are decoded, for
        // the message of one that does not.
        if (m_start < 0) {
            Close();
        }
    }
    m_end += count;
}

std::size_t InputTextReader::ReadUnits(WideChar* out, std::size_t room, bool& ended)
{
    if (!m_bytes) {
        Open();
        // An encoding the tool does not read is told from the first bytes,
        // before anything is decoded.
        while (m_end < SniffedBytes && !m_atEnd) {
            // A pipe may deliver a few bytes at a time, so one read need not be enough to judge
            // the encoding.
            ReadMore();
        }
        if (const std::string unreadable =
                Tessaly::CorvaneUtils::InputEncoding::UnreadableEncoding(std::string_view(m_bytes.get(), m_end));
            !unreadable.empty()) {
            throw ToolInputError(m_name, unreadable);
        }
    }
    std::size_t written = 0;
    while (written < room && !m_ended) {
        std::size_t used = 0;
        try {
            written += m_decoder.Decode(std::string_view(m_bytes.get() + m_begin, m_end - m_begin), m_atEnd,
                                        out + written, room - written, used);
        } catch (const Tessaly::CorvaneUtils::Utf8::DecodeError& error) {
            // The failure lies in the buffer, after the bytes passed before it.
            const std::size_t at =
                std::min(m_end, error.Offset() >= m_passedBytes ? error.Offset() - m_passedBytes : 0);
            // The error's offset counts from the start of the input, the buffer from
            // m_passedBytes: offset 65540 with 65534 passed is byte 6 of the buffer. The position
            // is that of the passed bytes, advanced over those 6.
            Tessaly::CorvaneUtils::InputEncoding::TextPosition position = PassedPosition();
            position.Advance(std::string_view(m_bytes.get(), at));
            throw ToolInputError(m_name,
                                 error.what() + Tessaly::CorvaneUtils::InputEncoding::DecodeErrorDetail(
                                                    error, position, std::string_view(m_bytes.get() + at, m_end - at)));
        }
        m_begin += used;
        // Returns without looking for the end, so a text that exactly fills the room is reported
        // as ended by the next call, which may then write 0 units.
        if (written == room) {
            break;
        }
        if (m_atEnd) {
            m_ended = true;
            Close();
            break;
        }
        ReadMore();
    }
    ended = m_ended;
    return written;
}

WideString ReadInputText(const std::string& path, const std::string& name, bool fromStandardInput)
{
    InputTextReader reader(path, name, fromStandardInput);
    WideString text;
    bool ended = false;
    // Each round grows the text by a full block and cuts it back to what was written. For 70000
    // ASCII characters in a regular file the rounds add 65536 and 4464 units.
    while (!ended) {
        const std::size_t at = text.size();
        text.resize(at + ByteBlock);
        text.resize(at + reader.ReadUnits(text.data() + at, ByteBlock, ended));
    }
    return text;
}

} // namespace TandrelTool
