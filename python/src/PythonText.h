#pragma once

#include <tandrelxml/platform/WideString.h>

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

// Text between Python and the library. A str crosses as UTF-16 code units:
// one per character of the Basic Multilingual Plane, a surrogate pair per
// character above it, and a lone surrogate (as "surrogatepass" gives it) as
// itself; the way back joins pairs and keeps lone surrogates, so no unit is
// lost either way.
namespace TandrelPython {

namespace py = pybind11;

// The code units of `text`, which must be a str.
WideString ToWide(py::handle text);

py::str ToStr(const WideChar* units, std::size_t length);
inline py::str ToStr(const WideString& text)
{
    return ToStr(text.data(), text.size());
}

// Copies the code units of str `text` from character `position` into
// [out, out + room) and advances `position`. A character above the Basic
// Multilingual Plane that finds room for one unit only leaves its second
// unit in `pendingLow` (0: none), which the next call delivers first.
std::size_t CopyUnits(py::handle text, Py_ssize_t& position, WideChar* out, std::size_t room, WideChar& pendingLow);

// A name argument of the tree's accessors: a str without NUL characters
// (the tree takes names up to their first NUL, which would name another
// entry). TypeError or ValueError otherwise, naming `what`.
WideString NameArgument(py::handle name, const char* what = "name");

// All bytes of the file at `path` (str, bytes or os.PathLike), read by
// Python's io, so a failure is the usual OSError naming the file.
py::bytes ReadFileBytes(py::handle path);

// The text of a file's bytes, decoded as the tool decodes files, which also
// refuses UTF-32 and UTF-16 without a byte-order mark. Bytes that do not
// decode raise UnicodeDecodeError (the offset as its start, `where` in a
// note, as "while reading 'x.settings'").
WideString DecodeFileBytes(const py::bytes& bytes, const std::string& where);

// The text of a settings, node-map or job file, decoded as DecodeFileBytes
// decodes it; the note names the file.
WideString ReadTextFile(py::handle path);

// A path as the library takes it, as the tool makes it: the file system's
// bytes of the path (os.fsencode) decoded from UTF-8; the library names the
// file by the UTF-8 of the text, so the bytes come back unchanged.
// UnicodeDecodeError when they are not UTF-8.
WideString PathText(py::handle path);

// The repr() of an object, the name of its type and that name with its
// article ("an int", "a str"), for messages.
std::string Repr(py::handle object);
std::string TypeName(py::handle object);
std::string ArticleAndTypeName(py::handle object);

} // namespace TandrelPython
