/*
 * Converts Python str objects to UTF-16 units and back, reads and decodes files and paths, and
 * words the errors for both. CopyUnits does the conversion from str; ToWide runs it once over a
 * buffer measured by UnitCount, and a caller with a smaller buffer can resume it block by block.
 * ReadTextFile passes the result of ReadFileBytes to DecodeFileBytes, and decoding errors leave
 * through ThrowUnicodeDecodeError. The functions keep no state between calls but work on Python
 * objects, so the caller must hold the interpreter lock.
 */
#include "PythonText.h"

#include "platform/InputEncoding.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <string_view>

namespace TandrelPython {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;
namespace InputEncoding = Tessaly::CorvaneUtils::InputEncoding;

constexpr Py_UCS4 FirstSupplementary = 0x10000;

void RequireStr(py::handle text)
{
    if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error("expected a str, not " + TypeName(text));
    }
#if PY_VERSION_HEX < 0x030C0000
    // Before Python 3.12 a str could exist without its final storage. This call builds it, and the
    // KIND and DATA macros used after the check rely on it.
    if (PyUnicode_READY(text.ptr()) != 0) {
        throw py::error_already_set();
    }
#endif
}

// Counts one unit per character and one more for each above U+FFFF. Only the 4-byte storage can
// hold those, so the other kinds need no scan: "a" followed by U+1F600 has length 2 and gives 3.
std::size_t UnitCount(py::handle text)
{
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
    auto count = static_cast<std::size_t>(length);
    if (PyUnicode_KIND(text.ptr()) == PyUnicode_4BYTE_KIND) {
        const auto* chars = static_cast<const Py_UCS4*>(PyUnicode_DATA(text.ptr()));
        count += static_cast<std::size_t>(
            std::count_if(chars, chars + length, [](Py_UCS4 c) { return c >= FirstSupplementary; }));
    }
    return count;
}

// Borrows the object's buffer without a copy, so the view must not outlive `bytes`. The explicit
// size keeps embedded NUL bytes.
std::string_view BytesView(const py::bytes& bytes)
{
    return std::string_view(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// The codec name Python would give the bytes' form, for the error.
const char* EncodingOf(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        return "utf-16-le";
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        return "utf-16-be";
    }
    return "utf-8";
}

// Builds the exception object first, because a note can be added only to an instance. The end is
// exclusive: offset 5 with length 1 gives start 5 and end 6.
[[noreturn]] void ThrowUnicodeDecodeError(const char* encoding, const py::bytes& bytes, std::size_t offset,
                                          std::size_t length, const std::string& reason, const std::string& note)
{
    const auto start = static_cast<Py_ssize_t>(offset);
    py::object exception = py::reinterpret_borrow<py::object>(PyExc_UnicodeDecodeError)(
        encoding, bytes, start, start + static_cast<Py_ssize_t>(length), reason);
    exception.attr("add_note")(note);
    PyErr_SetObject(PyExc_UnicodeDecodeError, exception.ptr());
    throw py::error_already_set();
}

std::string FileName(py::handle path)
{
    return Repr(py::module_::import("os").attr("fsdecode")(path));
}

} // namespace

WideString ToWide(py::handle text)
{
    RequireStr(text);
    WideString units(UnitCount(text), WideChar(0));
    Py_ssize_t position = 0;
    WideChar pendingLow = 0;
    // The buffer has exactly the units the text needs, so one call consumes the whole str and
    // leaves `pendingLow` at 0.
    CopyUnits(text, position, units.data(), units.size(), pendingLow);
    return units;
}

py::str ToStr(const WideChar* units, std::size_t length)
{
#if PY_LITTLE_ENDIAN
    // A fixed order, rather than 0, makes the decoder keep a leading U+FEFF as a character instead
    // of dropping it as a byte-order mark.
    int byteOrder = -1;
#else
    int byteOrder = 1;
#endif
    // "surrogatepass" keeps a lone surrogate as the character it is.
    PyObject* text =
        PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units), static_cast<Py_ssize_t>(length * sizeof(WideChar)),
                              "surrogatepass", &byteOrder);
    if (text == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(text);
}

// A caller reading in blocks passes the same `position` and `pendingLow` back each time, with
// `position` from 0 to the length. The text is finished when `position` is at the length and
// `pendingLow` is 0; testing the position alone could lose a last low surrogate.
std::size_t CopyUnits(py::handle text, Py_ssize_t& position, WideChar* out, std::size_t room, WideChar& pendingLow)
{
    RequireStr(text);
    std::size_t written = 0;
    if (pendingLow != 0 && room > 0) {
        out[written++] = pendingLow;
        pendingLow = 0;
    }
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
    const void* data = PyUnicode_DATA(text.ptr());
    switch (PyUnicode_KIND(text.ptr())) {
    // In these kinds a character is one unit, lone surrogates included, so whatever fits is copied
    // straight across.
    case PyUnicode_1BYTE_KIND:
    case PyUnicode_2BYTE_KIND: {
        const auto count =
            static_cast<Py_ssize_t>(std::min(room - written, static_cast<std::size_t>(length - position)));
        if (PyUnicode_KIND(text.ptr()) == PyUnicode_1BYTE_KIND) {
            const auto* chars = static_cast<const Py_UCS1*>(data) + position;
            std::copy(chars, chars + count, out + written);
        } else {
            const auto* chars = static_cast<const Py_UCS2*>(data) + position;
            std::copy(chars, chars + count, out + written);
        }
        position += count;
        written += static_cast<std::size_t>(count);
        break;
    }
    default: {
        const auto* chars = static_cast<const Py_UCS4*>(data);
        while (written < room && position < length) {
            const Py_UCS4 c = chars[position++];
            if (c < FirstSupplementary) {
                out[written++] = static_cast<WideChar>(c);
                continue;
            }
            // U+1F600 gives offset 0xF600: the high unit is 0xD800 + 0x3D = 0xD83D, the low one
            // 0xDC00 + 0x200 = 0xDE00.
            const Py_UCS4 offset = c - FirstSupplementary;
            out[written++] = static_cast<WideChar>(0xD800 + (offset >> 10));
            const auto low = static_cast<WideChar>(0xDC00 + (offset & 0x3FF));
            if (written < room) {
                out[written++] = low;
            } else {
                // `position` has already passed this character, so the low unit must be kept here.
                // It is at least 0xDC00 and cannot be mistaken for the 0 that means none.
                pendingLow = low;
            }
        }
    }
    }
    return written;
}

WideString NameArgument(py::handle name, const char* what)
{
    if (!PyUnicode_Check(name.ptr())) {
        throw py::type_error(std::string(what) + " must be a str, not " + TypeName(name));
    }
    WideString units = ToWide(name);
    if (units.find(WideChar(0)) != WideString::npos) {
        throw py::value_error(std::string(what) + " holds a NUL character: " + Repr(name));
    }
    return units;
}

py::bytes ReadFileBytes(py::handle path)
{
    // fspath first: io.open would take an int as a file descriptor.
    const py::object name = py::module_::import("os").attr("fspath")(path);
    const py::object file = py::module_::import("io").attr("open")(name, "rb");
    py::object bytes;
    try {
        bytes = file.attr("read")();
    } catch (py::error_already_set&) {
        // Closes the file at once rather than when the object is collected, then lets the read's
        // own exception continue.
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    return bytes;
}

WideString DecodeFileBytes(const py::bytes& bytes, const std::string& where)
{
    const std::string_view view = BytesView(bytes);
    // The tool's own refusal of texts that would decode into nonsense, told
    // from the first bytes.
    if (const std::string unreadable = InputEncoding::UnreadableEncoding(view); !unreadable.empty()) {
        // The marked range is the first four bytes, or fewer when the input is shorter, so its end
        // stays inside the bytes.
        ThrowUnicodeDecodeError(EncodingOf(view), bytes, 0, std::min<std::size_t>(view.size(), 4), unreadable, where);
    }
    try {
        return Utf8::DecodeTextFile(view);
    } catch (const Utf8::DecodeError& error) {
        ThrowUnicodeDecodeError(EncodingOf(view), bytes, error.Offset(), 1, error.Reason(),
                                where + InputEncoding::DecodeErrorDetail(error, view));
    }
}

WideString ReadTextFile(py::handle path)
{
    return DecodeFileBytes(ReadFileBytes(path), "while reading " + FileName(path));
}

WideString PathText(py::handle path)
{
    const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
    try {
        return Utf8::Decode(BytesView(bytes));
    } catch (const Utf8::DecodeError& error) {
        ThrowUnicodeDecodeError("utf-8", bytes, error.Offset(), 1, error.Reason(),
                                "the path " + FileName(path) + " is not UTF-8");
    }
}

std::string Repr(py::handle object)
{
    const py::str text = py::repr(object);
    // A __repr__ may return lone surrogates, which UTF-8 cannot hold.
    PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "backslashreplace");
    if (bytes == nullptr) {
        throw py::error_already_set();
    }
    const auto owned = py::reinterpret_steal<py::bytes>(bytes);
    return std::string(BytesView(owned));
}

std::string TypeName(py::handle object)
{
    return Py_TYPE(object.ptr())->tp_name;
}

std::string ArticleAndTypeName(py::handle object)
{
    const std::string name = TypeName(object);
    const bool vowel = !name.empty() && std::string_view("aeiouAEIOU").find(name.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + name;
}

} // namespace TandrelPython
