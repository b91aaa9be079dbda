#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/platform/WideString.h>

#include <pybind11/pybind11.h>

#include <memory>

// What a settings document argument is, as the standard library reads its
// arguments (json.load and loads, ElementTree.parse and fromstring): a str
// or os.PathLike is a path, bytes are the file's bytes, an object with
// read() is a text file; the text itself goes only through names that say
// so (check_text, Project.from_text).
namespace TandrelPython {

namespace py = pybind11;

enum class DocumentKind { Path, Bytes, File, Text };

// The kind of the argument `document` (named `what` in messages; `textForm`
// is the name that takes the text). Where a str was the text in earlier
// releases (`strWasText`), one that holds a '<' or a line break is taken as
// the text still: Text, with a DeprecationWarning that points to `textForm`.
// TypeError for anything else, also a binary file object.
DocumentKind KindOfDocument(py::handle document, const char* what, const char* textForm, bool strWasText = true);

// TypeError unless `text` is a str: the argument of the forms that take a
// document's text.
void RequireDocumentText(py::handle text);

// The whole text of `document` of `kind`, read now.
WideString DocumentText(const py::object& document, DocumentKind kind);

// A reader of `document` of `kind` for a run, which reads only when the run
// first asks: a path decoded as read_text decodes it, bytes the same way, a
// file object in blocks through read(n), a str as it is. Whatever the file
// object raises passes through the run unchanged.
std::shared_ptr<Tessaly::CorvaneUtils::INativeStreamReader> DocumentReader(const py::object& document,
                                                                           DocumentKind kind);

} // namespace TandrelPython
