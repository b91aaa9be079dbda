#include <tandrelxml/settings/CKivoProjectSettings.h>

#include "platform/FileOpen.h"
#include "platform/Prefetch.h"
#include "platform/UnitScan.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;
namespace MemoryHint = Tessaly::CorvaneUtils::MemoryHint;

constexpr std::size_t BlockUnits = 1 << 15;

// The digits of a count, in the room of a size_t's longest.
template <class Unit> std::size_t NumberDigits(std::size_t value, Unit (&digits)[24])
{
    std::size_t n = 24;
    do {
        digits[--n] = static_cast<Unit>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return n;
}

// The pieces of an element's text, which a sink takes several at a time.
struct Units {
    const WideChar* Data;
    std::size_t Length;
};
struct Ascii {
    const char* Data;
    std::size_t Length;
};
struct Number {
    std::size_t Value;
};

template <std::size_t N> constexpr Ascii Tag(const char (&text)[N])
{
    return Ascii{text, N - 1};
}

// The document's code units for a stream, collected in blocks and handed on.
class StreamSink {
public:
    template <class... Pieces> void PutAll(const Pieces&... pieces) { (PutPiece(pieces), ...); }

    explicit StreamSink(WideOStream& stream) : m_stream(stream) { m_block.reserve(BlockUnits + 64); }

    void Put(const WideChar* text, std::size_t length)
    {
        if (m_block.size() + length > BlockUnits) {
            Flush();
            if (length > BlockUnits) {
                Deliver(text, length);
                return;
            }
        }
        m_block.append(text, length);
    }
    // The tag texts around the tree's own, all ASCII.
    void PutAscii(const char* text, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i) {
            m_block.push_back(static_cast<WideChar>(text[i]));
        }
    }
    void PutNumber(std::size_t value)
    {
        WideChar digits[24];
        const std::size_t first = NumberDigits(value, digits);
        m_block.append(digits + first, 24 - first);
    }
    void PutPiece(const Units& units) { Put(units.Data, units.Length); }
    void PutPiece(const Ascii& ascii) { PutAscii(ascii.Data, ascii.Length); }
    void PutPiece(const Number& number) { PutNumber(number.Value); }
    void Flush()
    {
        if (!m_block.empty()) {
            Deliver(m_block.data(), m_block.size());
            m_block.clear();
        }
    }

private:
    void Deliver(const WideChar* text, std::size_t length)
    {
        WideStreamBuf* buffer = m_stream.rdbuf();
        if (buffer == nullptr || !m_stream.good()) {
            m_stream.setstate(std::ios_base::badbit);
            return;
        }
        if (buffer->sputn(text, static_cast<std::streamsize>(length)) != static_cast<std::streamsize>(length)) {
            m_stream.setstate(std::ios_base::badbit);
        }
    }

    WideOStream& m_stream;
    WideString m_block;
};

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// The document's UTF-8 for a file: each piece is encoded straight into one
// block of bytes, which goes to the file in one fwrite when full (stdio then
// writes it without copying it into its own buffer).
class FileSink {
public:
    // Takes the file only once the block is made, so that the caller still
    // closes it if that fails.
    explicit FileSink(FilePointer&& file)
        : m_block(new char[BlockBytes + Slack]), m_at(m_block.get()), m_file(std::move(file))
    {
    }

    // An element's pieces: room for all of them made once, then each
    // encoded after the other.
    template <class... Pieces> void PutAll(const Pieces&... pieces)
    {
        const std::size_t most = (MostBytes(pieces) + ...);
        if (most > Room()) {
            if (most > BlockBytes) {
                (PutPiece(pieces), ...);
                return;
            }
            Flush();
        }
        char* at = m_at;
        ((at = Emit(pieces, at)), ...);
        m_at = at;
    }

    void Put(const WideChar* text, std::size_t length)
    {
        if (Utf8::MostCodeUnitBytes(length) > Room()) {
            PutLong(text, length);
            return;
        }
        m_at = Utf8::EncodeCodeUnits(text, length, m_at);
    }
    // A tag text, at most Slack bytes.
    void PutAscii(const char* text, std::size_t length)
    {
        MakeRoom(length);
        std::memcpy(m_at, text, length);
        m_at += length;
    }
    void PutNumber(std::size_t value)
    {
        char digits[24];
        const std::size_t first = NumberDigits(value, digits);
        PutAscii(digits + first, 24 - first);
    }
    void PutPiece(const Units& units) { Put(units.Data, units.Length); }
    void PutPiece(const Ascii& ascii) { PutAscii(ascii.Data, ascii.Length); }
    void PutPiece(const Number& number) { PutNumber(number.Value); }
    void Flush()
    {
        const auto length = static_cast<std::size_t>(m_at - m_block.get());
        m_at = m_block.get();
        if (m_failed || length == 0) {
            return;
        }
        if (std::fwrite(m_block.get(), 1, length, m_file.get()) != length) {
            m_failed = true;
            m_error = errno;
        }
    }

    // The errno of the first failure, 0 when none set one.
    int Error() const noexcept { return m_error; }

    // Closes the file; false when anything went wrong on the way.
    bool Close()
    {
        Flush();
        std::FILE* file = m_file.release();
        const bool closed = std::fclose(file) == 0;
        if (!closed && !m_failed) {
            m_failed = true;
            m_error = errno;
        }
        return !m_failed;
    }

private:
    // A block large enough that its writes cost little beside the copy
    // into the page cache: a 10 MB file went out 0.8 ms faster in blocks of
    // 1 MB than of 128 KB (ext4), and larger ones gained nothing.
    static constexpr std::size_t BlockBytes = 1 << 20;
    static constexpr std::size_t Slack = 64;

    static std::size_t MostBytes(const Units& units) noexcept { return Utf8::MostCodeUnitBytes(units.Length); }
    static std::size_t MostBytes(const Ascii& ascii) noexcept { return ascii.Length; }
    static std::size_t MostBytes(const Number&) noexcept { return 20; }
    static char* Emit(const Units& units, char* at) noexcept
    {
        return Utf8::EncodeCodeUnits(units.Data, units.Length, at);
    }
    static char* Emit(const Ascii& ascii, char* at) noexcept
    {
        std::memcpy(at, ascii.Data, ascii.Length);
        return at + ascii.Length;
    }
    static char* Emit(const Number& number, char* at) noexcept
    {
        char digits[24];
        const std::size_t first = NumberDigits(number.Value, digits);
        std::memcpy(at, digits + first, 24 - first);
        return at + (24 - first);
    }

    std::size_t Room() const noexcept { return BlockBytes + Slack - static_cast<std::size_t>(m_at - m_block.get()); }
    void MakeRoom(std::size_t length)
    {
        if (length > Room()) {
            Flush();
        }
    }
    // A text that may not fit the room left: after the block so far, in
    // pieces of a block.
    void PutLong(const WideChar* text, std::size_t length)
    {
        Flush();
        while (Utf8::MostCodeUnitBytes(length) > Room()) {
            const std::size_t take = Room() / 3;
            m_at = Utf8::EncodeCodeUnits(text, take, m_at);
            text += take;
            length -= take;
            Flush();
        }
        m_at = Utf8::EncodeCodeUnits(text, length, m_at);
    }

    std::unique_ptr<char[]> m_block;
    char* m_at;
    FilePointer m_file;
    bool m_failed = false;
    int m_error = 0;
};

const char Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char Opening[] = "<settings product=\"regression test\" version =\"1\">\n";
const char Closing[] = "</settings>\n";

} // namespace

// Emits the element forms that the reader accepts; see CKivoProjectSettings::Write.
class SettingsWriter {
public:
    template <class Sink> static void WriteDocument(const CKivoProjectSettings& root, Sink& sink)
    {
        sink.PutAll(Tag(Declaration));
        sink.PutAll(Tag(Opening));
        WriteSettings(root, sink);
        sink.PutAll(Tag(Closing));
        sink.Flush();
    }

private:
    static constexpr std::ptrdiff_t PrefetchedWords = 8;

    static Units NameUnits(const CKivoProjectSettings::Name& name) { return Units{name.data(), name.GetLength()}; }

    template <class Sink> static void WriteSettings(const CKivoProjectSettings& node, Sink& sink)
    {
        for (const auto& [name, text] : node.m_values) {
            // A value is written up to its first NUL.
            const WideStringView view = text.View();
            const WideChar* const begin = view.data();
            const auto length = static_cast<std::size_t>(
                Tessaly::CorvaneUtils::UnitScan::Find(begin, begin + view.size(), WideChar(0)) - begin);
            sink.PutAll(Tag("<"), NameUnits(name), Tag(" value=\""), Units{begin, length}, Tag("\"/>\n"));
        }
        for (const auto& [name, words] : node.m_arrays) {
            sink.PutAll(Tag("<"), NameUnits(name), Tag(" size=\""), Number{words.size()}, Tag("\"> "));
            const CKivoProjectSettings::Text* const end = words.end();
            for (const CKivoProjectSettings::Text* word = words.begin(); word != end; ++word) {
                // The words lie where the reader left them, long out of the
                // cache: ask for those a few ahead while these are encoded.
                if (end - word > PrefetchedWords) {
                    MemoryHint::Prefetch(word[PrefetchedWords].data());
                }
                sink.PutAll(Units{word->data(), word->size()}, Tag(" "));
            }
            sink.PutAll(Tag("</"), NameUnits(name), Tag(">\n"));
        }
        for (const auto& [name, children] : node.m_children) {
            for (std::size_t i = 0; i < children.size(); ++i) {
                sink.PutAll(Tag("<"), NameUnits(name), Tag(" index=\""), Number{i}, Tag("\">\n"));
                WriteSettings(children[i], sink);
                sink.PutAll(Tag("</"), NameUnits(name), Tag(">\n"));
            }
        }
    }
};

namespace Tessaly::CorvaneUtils::SettingsText {

bool ToFileName(const WideString& path, std::string& fileName)
{
    fileName.clear();
    if (path.find(WideChar(0)) != WideString::npos) {
        return false;
    }
    // By code point, as every other program names the file: a pair unit by
    // unit would be two three-byte sequences, another file.
    fileName = Tessaly::CorvaneUtils::Utf8::EncodeCodePoints(path);
    return true;
}

} // namespace Tessaly::CorvaneUtils::SettingsText

bool CKivoProjectSettings::Write(const WideString& fileName) const
{
    return WriteFile(fileName) == WriteStatus::Written;
}

CKivoProjectSettings::WriteStatus CKivoProjectSettings::WriteFile(const WideString& fileName, int* systemError) const
{
    int ignored = 0;
    int& error = systemError != nullptr ? *systemError : ignored;
    error = 0;
    // A NUL would silently name a shorter path, another file.
    if (fileName.find(WideChar(0)) != WideString::npos) {
        return WriteStatus::PathHoldsNul;
    }
    FilePointer file(Tessaly::CorvaneUtils::Platform::OpenTextFileForWriting(fileName));
    if (!file) {
        // The C library could not allocate the stream: not a file we cannot open.
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        error = errno;
        return WriteStatus::CannotOpen;
    }
    FileSink sink(std::move(file));
    try {
        SettingsWriter::WriteDocument(*this, sink);
    } catch (...) {
        sink.Close();
        throw;
    }
    if (!sink.Close()) {
        error = sink.Error();
        return WriteStatus::Incomplete;
    }
    return WriteStatus::Written;
}

bool CKivoProjectSettings::Write(WideOStream& stream) const
{
    StreamSink sink(stream);
    SettingsWriter::WriteDocument(*this, sink);
    // As the file form: false when the stream failed, before or on the way,
    // or cannot pass the text on.
    stream.flush();
    return !stream.fail();
}
