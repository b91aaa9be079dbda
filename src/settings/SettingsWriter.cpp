#include <tandrelxml/settings/CKivoProjectSettings.h>

#include "platform/FileOpen.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

using Tessaly::CorvaneUtils::Utf8::CodeUnitEncoder;

constexpr std::size_t BlockUnits = 1 << 15;

// Where the document's code units go: collected in blocks and handed on.
class Sink {
public:
    virtual ~Sink() = default;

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
    void Put(const WideString& text) { Put(text.data(), text.size()); }
    void Put(WideChar c) { m_block.push_back(c); }
    void PutNumber(std::size_t value)
    {
        WideChar digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<WideChar>(u'0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) {
            m_block.push_back(digits[--n]);
        }
    }
    void Flush()
    {
        if (!m_block.empty()) {
            Deliver(m_block.data(), m_block.size());
            m_block.clear();
        }
    }

protected:
    Sink() { m_block.reserve(BlockUnits + 64); }
    virtual void Deliver(const WideChar* text, std::size_t length) = 0;

private:
    WideString m_block;
};

class StreamSink final : public Sink {
public:
    explicit StreamSink(WideOStream& stream) : m_stream(stream) {}

private:
    void Deliver(const WideChar* text, std::size_t length) override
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
};

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

class FileSink final : public Sink {
public:
    // Takes the file only once the base is made, so that the caller still
    // closes it if that fails.
    explicit FileSink(FilePointer&& file) : m_file(std::move(file)) { m_bytes.reserve(BlockUnits * 3); }

    bool Failed() const noexcept { return m_failed; }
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
    void Deliver(const WideChar* text, std::size_t length) override
    {
        if (m_failed) {
            return;
        }
        m_bytes.clear();
        if (!m_encoder.Append(text, length, m_bytes)) {
            m_failed = true;
        } else if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file.get()) != m_bytes.size()) {
            m_failed = true;
            m_error = errno;
        }
    }

    FilePointer m_file;
    CodeUnitEncoder m_encoder;
    std::string m_bytes;
    bool m_failed = false;
    int m_error = 0;
};

const WideString Declaration = TANDREL_TEXT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
const WideString Opening = TANDREL_TEXT("<settings product=\"regression test\" version =\"1\">\n");
const WideString Closing = TANDREL_TEXT("</settings>\n");

} // namespace

// Emits the element forms that the reader accepts; see CKivoProjectSettings::Write.
class SettingsWriter {
public:
    static void WriteDocument(const CKivoProjectSettings& root, Sink& sink)
    {
        sink.Put(Declaration);
        sink.Put(Opening);
        WriteSettings(root, sink);
        sink.Put(Closing);
        sink.Flush();
    }

private:
    static void PutName(const CKivoProjectSettings::Name& name, Sink& sink) { sink.Put(name.data(), name.GetLength()); }

    static void WriteSettings(const CKivoProjectSettings& node, Sink& sink)
    {
        for (const auto& [name, text] : node.m_values) {
            sink.Put(u'<');
            PutName(name, sink);
            sink.Put(TANDREL_TEXT(" value=\""), 8);
            // A value is written up to its first NUL.
            const WideStringView view = text.View();
            sink.Put(view.data(), std::min(view.find(WideChar(0)), view.size()));
            sink.Put(TANDREL_TEXT("\"/>\n"), 4);
        }
        for (const auto& [name, words] : node.m_arrays) {
            sink.Put(u'<');
            PutName(name, sink);
            sink.Put(TANDREL_TEXT(" size=\""), 7);
            sink.PutNumber(words.size());
            sink.Put(TANDREL_TEXT("\"> "), 3);
            for (const CKivoProjectSettings::Text& word : words) {
                sink.Put(word.data(), word.size());
                sink.Put(u' ');
            }
            sink.Put(TANDREL_TEXT("</"), 2);
            PutName(name, sink);
            sink.Put(TANDREL_TEXT(">\n"), 2);
        }
        for (const auto& [name, children] : node.m_children) {
            for (std::size_t i = 0; i < children.size(); ++i) {
                sink.Put(u'<');
                PutName(name, sink);
                sink.Put(TANDREL_TEXT(" index=\""), 8);
                sink.PutNumber(i);
                sink.Put(TANDREL_TEXT("\">\n"), 3);
                WriteSettings(children[i], sink);
                sink.Put(TANDREL_TEXT("</"), 2);
                PutName(name, sink);
                sink.Put(TANDREL_TEXT(">\n"), 2);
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
