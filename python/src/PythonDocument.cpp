#include "PythonDocument.h"

#include "PythonText.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace TandrelPython {
namespace {

using Tessaly::CorvaneUtils::INativeStreamReader;

// TypeError unless what a file object's read() gave is a str.
void RequireTextChunk(const py::object& chunk)
{
    if (!PyUnicode_Check(chunk.ptr())) {
        throw py::type_error("the settings file object's read() returned " + TypeName(chunk) +
                             ", not str: open the file in text mode");
    }
}

// Characters asked of a file object per read() on the unit-by-unit road
// (the run itself asks for whole blocks).
constexpr std::size_t UnitRoadChars = 8192;

// The text of a str, or of a text file object read with read(n), handed to
// the run in blocks as it asks for them.
class PythonTextReader final : public INativeStreamReader {
public:
    static std::shared_ptr<PythonTextReader> OfText(py::object text)
    {
        return std::make_shared<PythonTextReader>(std::move(text), py::none());
    }
    static std::shared_ptr<PythonTextReader> OfFile(py::object file)
    {
        return std::make_shared<PythonTextReader>(py::str(), std::move(file));
    }

    PythonTextReader(py::object chunk, py::object file) : m_chunk(std::move(chunk)), m_file(std::move(file)) {}

    bool EndOfStream() const override { return !Available(UnitRoadChars); }

    WideChar ReadNext() const override
    {
        WideChar unit = 0;
        bool ended = false;
        ReadBlock(&unit, 1, ended);
        return unit;
    }

    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        std::size_t count = 0;
        while (count < capacity) {
            if (!Available(capacity - count)) {
                ended = true;
                break;
            }
            count += CopyUnits(m_chunk, m_position, buffer + count, capacity - count, m_pendingLow);
        }
        return count;
    }

private:
    // True when a unit is waiting; reads the next chunk of a file object
    // (up to `wanted` characters) when the current one is used up.
    bool Available(std::size_t wanted) const
    {
        while (m_pendingLow == 0 && m_position >= PyUnicode_GET_LENGTH(m_chunk.ptr())) {
            if (m_file.is_none()) {
                return false;
            }
            py::object chunk = m_file.attr("read")(wanted);
            RequireTextChunk(chunk);
            if (PyUnicode_GET_LENGTH(chunk.ptr()) == 0) {
                // Its end: the file object is not asked again.
                m_file = py::none();
            }
            m_chunk = std::move(chunk);
            m_position = 0;
        }
        return true;
    }

    mutable py::object m_chunk;
    mutable Py_ssize_t m_position = 0;
    mutable WideChar m_pendingLow = 0;
    mutable py::object m_file;
};

// The text of a settings file or of its bytes, decoded as the tool decodes
// files when the run first asks for it.
class DecodedFileReader final : public INativeStreamReader {
public:
    DecodedFileReader(py::object source, DocumentKind kind) : m_source(std::move(source)), m_kind(kind) {}

    bool EndOfStream() const override
    {
        Load();
        return m_position == m_text.size();
    }

    WideChar ReadNext() const override
    {
        Load();
        return m_text.at(m_position++);
    }

    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        Load();
        const std::size_t count = std::min(capacity, m_text.size() - m_position);
        std::copy_n(m_text.data() + m_position, count, buffer);
        m_position += count;
        if (count < capacity) {
            ended = true;
            // The run holds its own copy from here on.
            WideString().swap(m_text);
            m_position = 0;
        }
        return count;
    }

private:
    void Load() const
    {
        if (!m_loaded) {
            m_text = DocumentText(m_source, m_kind);
            m_loaded = true;
        }
    }

    py::object m_source;
    DocumentKind m_kind;
    mutable bool m_loaded = false;
    mutable WideString m_text;
    mutable std::size_t m_position = 0;
};

// The texts of earlier releases: a document has tags, a path has neither a
// '<' (which Windows refuses in names) nor a line break.
bool LooksLikeDocumentText(py::handle text)
{
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
    for (const Py_UCS4 mark : {Py_UCS4('<'), Py_UCS4('\n')}) {
        const Py_ssize_t found = PyUnicode_FindChar(text.ptr(), mark, 0, length, 1);
        if (found == -2) {
            throw py::error_already_set();
        }
        if (found >= 0) {
            return true;
        }
    }
    return false;
}

void WarnOfTextForm(const char* what, const char* textForm)
{
    const std::string message = std::string(what) +
                                ": a str is the path of a settings file; this one looks like a document's text, "
                                "which is taken as text for this release only: pass it to " +
                                textForm;
    if (PyErr_WarnEx(PyExc_DeprecationWarning, message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

} // namespace

DocumentKind KindOfDocument(py::handle document, const char* what, const char* textForm, bool strWasText)
{
    if (PyUnicode_Check(document.ptr())) {
        if (strWasText && LooksLikeDocumentText(document)) {
            WarnOfTextForm(what, textForm);
            return DocumentKind::Text;
        }
        return DocumentKind::Path;
    }
    if (PyBytes_Check(document.ptr())) {
        return DocumentKind::Bytes;
    }
    if (py::isinstance(document, py::module_::import("os").attr("PathLike"))) {
        return DocumentKind::Path;
    }
    if (py::hasattr(document, "read")) {
        const py::module_ io = py::module_::import("io");
        if (py::isinstance(document, io.attr("RawIOBase")) || py::isinstance(document, io.attr("BufferedIOBase"))) {
            throw py::type_error(std::string(what) + " is a binary file object (" + TypeName(document) +
                                 "): open the file in text mode, or pass its bytes");
        }
        return DocumentKind::File;
    }
    throw py::type_error(std::string(what) +
                         " must be a path (str or os.PathLike), the file's bytes or a text file object, not " +
                         ArticleAndTypeName(document) + "; a document's text goes to " + textForm);
}

void RequireDocumentText(py::handle text)
{
    if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error("text must be the document's text (str), not " + ArticleAndTypeName(text) +
                             "; a path or the file's bytes go to the form without _text or from_text");
    }
}

WideString DocumentText(const py::object& document, DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Path:
        return ReadTextFile(document);
    case DocumentKind::Bytes:
        return DecodeFileBytes(py::reinterpret_borrow<py::bytes>(document), "while decoding the settings bytes");
    case DocumentKind::File: {
        const py::object text = document.attr("read")();
        RequireTextChunk(text);
        return ToWide(text);
    }
    case DocumentKind::Text:
        return ToWide(document);
    }
    throw py::type_error("unknown kind of document");
}

std::shared_ptr<INativeStreamReader> DocumentReader(const py::object& document, DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Text:
        return PythonTextReader::OfText(document);
    case DocumentKind::File:
        return PythonTextReader::OfFile(document);
    case DocumentKind::Path:
    case DocumentKind::Bytes:
        break;
    }
    return std::make_shared<DecodedFileReader>(document, kind);
}

} // namespace TandrelPython
