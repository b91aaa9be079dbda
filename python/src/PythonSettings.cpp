/*
 * Exposes the library's settings tree to Python as the class Settings. Input is checked and
 * converted to wide text first, then handed to the tree, and results are turned into Python
 * objects afterwards, so that Python code stays out of the stretches where LC_NUMERIC is switched
 * to "C". Lookups give None for a missing name and raise ValueError for text that does not
 * convert. Children cross the border as copies, so Python owns the trees it holds independently of
 * their parent. BindSettings registers the class and fills it through four helpers, grouped by
 * theme.
 */
#include "PythonSettings.h"

#include "PythonDocument.h"
#include "PythonText.h"
#include "platform/wmembuf.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TandrelPython {
namespace {

using Tessaly::CorvaneUtils::wmembuf;
namespace SettingsText = Tessaly::CorvaneUtils::SettingsText;

using Tree = CKivoProjectSettings;
using TreePtr = std::unique_ptr<Tree>;

// Holds LC_NUMERIC at "C" while the tree converts numbers, as the library's
// own roots do (it is one). Nodes made meanwhile save no locale name, so a
// tree that Python keeps never restores a locale when it is collected,
// whatever the script has set by then. No Python code runs inside a scope:
// it could let another thread run while the locale is switched.
class NumericLocaleScope {
private:
    // Making this root switches the locale and destroying it switches back, so the lifetime of the
    // scope object is the length of the switch.
    Tree m_root;
};

// The result is computed before the scope ends, and the scope also ends when the work throws. The
// plain auto return type gives the result by value, so a reference returned by the work would be
// copied.
template <class Work> auto InNumericC(Work&& work)
{
    const NumericLocaleScope scope;
    return work();
}

TreePtr NewTree()
{
    const NumericLocaleScope scope;
    return std::make_unique<Tree>();
}

// The text is already wide when it comes in, so no Python call is needed inside the scope. The
// scope is declared first and therefore destroyed last: if Read throws, the half-filled tree is
// gone before the locale is switched back.
TreePtr ReadTree(const WideString& text)
{
    const NumericLocaleScope scope;
    auto tree = std::make_unique<Tree>();
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    tree->Read(stream);
    return tree;
}

// Compares identity, not inheritance: bool is a subclass of int, yet passing bool as the type does
// not count as int and ends in the TypeError of ThrowBadType.
bool IsType(py::handle type, PyTypeObject& expected)
{
    return type.ptr() == reinterpret_cast<PyObject*>(&expected);
}

py::object StrType()
{
    return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyUnicode_Type));
}

[[noreturn]] void ThrowBadType(py::handle type)
{
    throw py::type_error("type must be str, int or float, not " + Repr(type));
}

// True and False are ints to Python. Leaving them out here makes the setters refuse them instead
// of storing 1 or 0.
bool IsInteger(py::handle value)
{
    return PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr());
}

// Tries the signed range first and the unsigned one only for numbers above it. 9223372036854775807
// is stored as signed; 9223372036854775808 sets overflow to 1 and is stored as unsigned;
// -9223372036854775809 sets it to -1 and raises ValueError.
void SetInteger(Tree& tree, const WideString& name, py::handle value)
{
    int overflow = 0;
    const long long signedValue = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow == 0) {
        tree.SetValue(name.c_str(), signedValue);
        return;
    }
    if (overflow < 0) {
        throw py::value_error("value " + Repr(value) + " is below the 64-bit range");
    }
    const unsigned long long unsignedValue = PyLong_AsUnsignedLongLong(value.ptr());
    // The all-ones result stands for an error but is also the valid number 18446744073709551615,
    // so the error indicator decides. One more than that raises Python's own OverflowError.
    if (PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    tree.SetValue(name.c_str(), unsignedValue);
}

// The caller has already made sure that the word is an int. 2147483647 passes and 2147483648
// raises; the index serves the message alone.
std::int32_t Int32Word(py::handle word, std::size_t index)
{
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(word.ptr(), &overflow);
    if (overflow != 0 || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw py::value_error("words[" + std::to_string(index) + "] is " + Repr(word) +
                              ", outside the 32-bit range of integer words");
    }
    return static_cast<std::int32_t>(value);
}

// Ownership moves to the new Python object, which deletes the tree when it is collected.
py::object ToPython(TreePtr tree)
{
    return py::cast(std::move(tree));
}

// Calls itself for each child, so the call depth follows the depth of the tree. The three keys are
// present even when a map is empty: a node with the single value a = 1 gives {"values": {"a":
// "1"}, "arrays": {}, "children": {}}.
py::dict ToDict(const Tree& node)
{
    py::dict values;
    for (const auto& [name, text] : node.Values()) {
        values[ToStr(name.data(), name.GetLength())] = ToStr(text.data(), text.size());
    }
    py::dict arrays;
    for (const auto& [name, words] : node.Arrays()) {
        py::list list;
        for (const auto& word : words) {
            list.append(ToStr(word.data(), word.size()));
        }
        arrays[ToStr(name.data(), name.GetLength())] = list;
    }
    py::dict children;
    for (const auto& [name, nodes] : node.Children()) {
        py::list list;
        for (const Tree& child : nodes) {
            list.append(ToDict(child));
        }
        children[ToStr(name.data(), name.GetLength())] = list;
    }
    py::dict result;
    result["values"] = values;
    result["arrays"] = arrays;
    result["children"] = children;
    return result;
}

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// ValueError for a value or word that holds no number of the asked type,
// naming it and its text: None is kept for what is missing.
[[noreturn]] void ThrowNoNumber(const std::string& what, const WideString& text, const char* typeName)
{
    throw py::value_error(what + " is " + Repr(ToStr(text)) + ", which is no " + typeName);
}

// The type is checked before the lookup, so a wrong type raises TypeError even when the value does
// not exist. A str request returns the stored text without any conversion.
py::object GetValue(const Tree& tree, py::handle name, py::handle type)
{
    const WideString key = NameArgument(name);
    const bool wantsInt = IsType(type, PyLong_Type);
    if (!wantsInt && !IsType(type, PyFloat_Type) && !IsType(type, PyUnicode_Type)) {
        ThrowBadType(type);
    }
    WideString text;
    if (!tree.GetValue(key.c_str(), text)) {
        return py::none();
    }
    if (IsType(type, PyUnicode_Type)) {
        return ToStr(text);
    }
    // Repr can run Python code, so the message part is built before the locale scopes below, and
    // ThrowNoNumber is called after they have ended.
    const std::string what = "the value " + Repr(name);
    if (wantsInt) {
        std::int32_t value = 0;
        if (!InNumericC([&] { return SettingsText::ToInt32(text, value); })) {
            ThrowNoNumber(what, text, "32-bit int");
        }
        return py::int_(value);
    }
    double value = 0.0;
    if (!InNumericC([&] { return SettingsText::ToDouble(text, value); })) {
        ThrowNoNumber(what, text, "float");
    }
    return py::float_(value);
}

// The order of the tests sorts out the types: a bool matches none of them and reaches the
// TypeError at the end. The name is converted before the tree is touched.
void SetValue(Tree& tree, py::handle name, py::handle value)
{
    const WideString key = NameArgument(name);
    if (PyUnicode_Check(value.ptr())) {
        tree.SetValue(key.c_str(), ToWide(value));
    } else if (IsInteger(value)) {
        SetInteger(tree, key, value);
    } else if (PyFloat_Check(value.ptr())) {
        const double number = PyFloat_AS_DOUBLE(value.ptr());
        // Writing a float as text depends on LC_NUMERIC: under a locale with a decimal comma, 0.5
        // could otherwise become 0,5. Text and integers need no such scope.
        InNumericC([&] { tree.SetValue(key.c_str(), number); });
    } else {
        throw py::type_error("value must be a str, int or float, not " + ArticleAndTypeName(value));
    }
}

// Works on a copy of the words, and float is no accepted type here. The first word that does not
// convert ends the call, so no partial list is returned: words "1" and "x" asked for as int raise
// ValueError for word 1.
py::object GetArray(const Tree& tree, py::handle name, py::handle type)
{
    const WideString key = NameArgument(name);
    const bool wantsInt = IsType(type, PyLong_Type);
    if (!wantsInt && !IsType(type, PyUnicode_Type)) {
        ThrowBadType(type);
    }
    std::vector<WideString> words;
    if (!tree.GetArray(key.c_str(), words)) {
        return py::none();
    }
    py::list list;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (!wantsInt) {
            list.append(ToStr(words[index]));
            continue;
        }
        std::int32_t word = 0;
        // The scope opens and closes for each word, since building the message and appending to
        // the list are Python calls that must run outside it.
        if (!InNumericC([&] { return SettingsText::ToInt32(words[index], word); })) {
            ThrowNoNumber("word " + std::to_string(index) + " of the array " + Repr(name), words[index], "32-bit int");
        }
        list.append(py::int_(word));
    }
    return list;
}

void SetArray(Tree& tree, py::handle name, py::handle words)
{
    const WideString key = NameArgument(name);
    // A str or bytes object is iterable too: without this test "12" would be stored as the two
    // words "1" and "2", and bytes as a list of numbers.
    if (PyUnicode_Check(words.ptr()) || PyBytes_Check(words.ptr())) {
        throw py::type_error("words must be an iterable of str or int, not a single " + TypeName(words));
    }
    std::vector<WideString> texts;
    // An iterable that is not a list, such as a generator, is drawn into a new list before the
    // first word is converted. The texts gather in a local vector whose size is the index of the
    // current word, so a bad word raises with its position and leaves the stored array as it was.
    for (const py::handle word : py::list(py::reinterpret_borrow<py::object>(words))) {
        if (PyUnicode_Check(word.ptr())) {
            texts.push_back(ToWide(word));
        } else if (IsInteger(word)) {
            texts.push_back(SettingsText::FromInteger(Int32Word(word, texts.size())));
        } else {
            throw py::type_error("words[" + std::to_string(texts.size()) + "] is " + ArticleAndTypeName(word) +
                                 ", not a str or int");
        }
    }
    tree.SetArray(key.c_str(), std::move(texts));
}

py::object GetChild(const Tree& tree, py::handle name)
{
    const WideString key = NameArgument(name);
    // The empty tree to be filled comes from NewTree, so it is made under the numeric scope like
    // the other nodes that Python keeps. It is simply dropped when there is no first child.
    TreePtr child = NewTree();
    if (!tree.GetChild(key.c_str(), *child)) {
        return py::none();
    }
    return ToPython(std::move(child));
}

py::object GetChildren(const Tree& tree, py::handle name)
{
    const WideString key = NameArgument(name);
    std::vector<Tree> children;
    // The library creates the copied nodes inside this call, which is why it runs in the scope.
    // The Python objects are made after it.
    if (!InNumericC([&] { return tree.GetChildren(key.c_str(), children); })) {
        return py::none();
    }
    py::list list;
    for (Tree& child : children) {
        // Python needs to own each child separately, so the nodes move out of the vector into heap
        // objects of their own.
        list.append(ToPython(std::make_unique<Tree>(std::move(child))));
    }
    return list;
}

void SetChildren(Tree& tree, py::handle name, py::handle children)
{
    const WideString key = NameArgument(name);
    std::vector<Tree> copies;
    // Iterating runs Python code and may raise, so the copies are gathered outside the scope and
    // the tree is changed last. An element of the wrong type therefore leaves the old list in
    // place. Copying first also allows the tree itself to be among its new children: the copy
    // holds its content from before the change.
    for (const py::handle child : py::iter(children)) {
        if (!py::isinstance<Tree>(child)) {
            throw py::type_error("children[" + std::to_string(copies.size()) + "] is " + ArticleAndTypeName(child) +
                                 ", not a tandrelxml.Settings");
        }
        copies.push_back(child.cast<const Tree&>());
    }
    InNumericC([&] { tree.SetChildren(key.c_str(), std::move(copies)); });
}

TreePtr ReadText(py::handle text)
{
    RequireDocumentText(text);
    return ReadTree(ToWide(text));
}

TreePtr LoadDocument(const py::object& document)
{
    // The final false turns off the old reading of a str as text: even a str that holds a '<' is a
    // path here. The document is read to its end, which may call a file object's read(), before
    // ReadTree switches the locale.
    return ReadTree(DocumentText(document, KindOfDocument(document, "path", "Settings.from_text", false)));
}

py::str Dumps(const Tree& tree)
{
    // The document is built as wide characters in memory and becomes a str at the end, so a large
    // tree is held several times over for a moment.
    std::basic_stringbuf<WideChar> buffer;
    WideOStream stream(&buffer);
    tree.Write(stream);
    return ToStr(buffer.str());
}

void WriteFile(const Tree& tree, py::handle path)
{
    const WideString name = PathText(path);
    int systemError = 0;
    // The status tells how far the write came, and systemError carries the cause. It stays 0 when
    // no cause is reported, and EIO then takes its place below.
    const Tree::WriteStatus status = tree.WriteFile(name, &systemError);
    if (status == Tree::WriteStatus::Written) {
        return;
    }
    if (status == Tree::WriteStatus::PathHoldsNul) {
        throw py::value_error("the path holds a NUL character: " + Repr(path));
    }
    // What the system reported; OSError picks the subclass of the cause
    // (FileNotFoundError, ...).
    const int cause = systemError != 0 ? systemError : EIO;
    // The exception gets the plain path, not the os.PathLike object around it, as its filename.
    const py::object fileName = py::module_::import("os").attr("fspath")(path);
    // Calling OSError with an error number gives an instance of the matching subclass: ENOENT, for
    // example, yields a FileNotFoundError.
    const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(cause, std::strerror(cause), fileName);
    if (status == Tree::WriteStatus::Incomplete) {
        error.attr("add_note")("the file was opened but could not be written completely");
    }
    // The type is taken from the object just made, so that the raised type and the instance agree
    // when OSError has chosen a subclass.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

py::object SettingsEquals(const Tree& tree, py::handle other)
{
    if (!py::isinstance<Tree>(other)) {
        // NotImplemented lets Python try the other operand and then fall back to identity, so
        // comparing a tree with 3 gives False instead of raising an error.
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    }
    return py::bool_(tree == other.cast<const Tree&>());
}

// Counts this node alone, not its descendants, and child lists rather than children:
// "<tandrelxml.Settings: 1 value, 0 arrays, 2 child lists>".
std::string SettingsRepr(const Tree& tree)
{
    return "<tandrelxml.Settings: " + Plural(tree.Values().size(), "value", "values") + ", " +
           Plural(tree.Arrays().size(), "array", "arrays") + ", " +
           Plural(tree.Children().size(), "child list", "child lists") + ">";
}

const char* const SettingsDoc = R"doc(Settings()

A settings tree: the document a settings file holds, and every node of it.

Each node has three independent maps keyed by name: values (one text
each), arrays (a list of words each) and children (a list of nodes each; a
child's position is its index in the document). Everything is stored as
text; the typed accessors convert as the library does.

Child access copies, as in the library: get_child and get_children give
copies, set_child and set_children store copies. To change a child, take
it, change it and store it back.

Settings() is an empty tree; Settings.from_text(text) and
Settings.load(path) read one. Every call holds the interpreter lock while
it runs, and holds LC_NUMERIC at "C" for that time (restoring it before it
returns).)doc";

void BindReading(py::class_<Tree>& settings)
{
    settings.def(py::init(&NewTree), "__init__(self)\n--\n\nAn empty tree.");

    settings.def_static("from_text", &ReadText, py::arg("text"),
                        R"doc(from_text(text)
--

Reads the document `text` into a new tree. A document the reader cannot
take in raises ReadLimitError; text that is no settings document gives
whatever the reader makes of it, as for the library.)doc");

    settings.def_static(
        "parse",
        [](py::handle text) {
            // A result other than 0 means that the script's warning filter has turned the warning
            // into an exception, which must be passed on before anything is read.
            if (PyErr_WarnEx(PyExc_DeprecationWarning, "Settings.parse is deprecated: use Settings.from_text", 1) !=
                0) {
                throw py::error_already_set();
            }
            return ReadText(text);
        },
        py::arg("text"),
        R"doc(parse(text)
--

Settings.from_text under its earlier name; deprecated (DeprecationWarning).)doc");

    settings.def_static("load", &LoadDocument, py::arg("path"),
                        R"doc(load(path)
--

Reads the settings file at `path` (or the file's bytes, or a text file
object), decoded as read_text decodes a file, into a new tree. OSError when
the file cannot be read, UnicodeDecodeError for bytes that do not decode,
ReadLimitError as for from_text.)doc");

    settings.def("dumps", &Dumps, R"doc(dumps(self)
--

The document as write() writes it, as text.)doc");

    settings.def("write", &WriteFile, py::arg("path"),
                 R"doc(write(self, path)
--

Writes the tree as a settings document in UTF-8 (each UTF-16 code unit on
its own, as in configuration files), replacing any file at `path`.
OSError with the cause (FileNotFoundError, PermissionError, a full disk...)
when the file cannot be opened or written completely; ValueError for a path
holding a NUL character.)doc");
}

void BindValuesAndArrays(py::class_<Tree>& settings)
{
    // The parameters are plain handles, so pybind11 converts nothing beforehand and the functions
    // above see the objects as passed. The default type is stored once, when the method is bound.
    settings.def("get_value", &GetValue, py::arg("name"), py::arg("type") = StrType(),
                 R"doc(get_value(name: str, type: type = str) -> str | int | float | None

The value `name` as a str, or converted to a 32-bit int or a float as the
library converts it (the whole text, no spaces: "12" is 12, " 12" and
"12.0" are no int). None when there is no such value; ValueError, naming
the value and its text, when it does not convert.)doc");

    settings.def("set_value", &SetValue, py::arg("name"), py::arg("value"),
                 R"doc(set_value(self, name, value)
--

Creates or replaces the value `name`: a str as it is, an int (64-bit) in
decimal, a float with 17 significant digits as the library writes numbers
(0.1 is "0.10000000000000001"), whatever the script's locale.)doc");

    settings.def("get_array", &GetArray, py::arg("name"), py::arg("type") = StrType(),
                 R"doc(get_array(name: str, type: type = str) -> list[str] | list[int] | None

A copy of the words of the array `name`, as str or converted to 32-bit
ints. None when there is no such array; ValueError, naming the word and
its text, when a word does not convert to int.)doc");

    settings.def("set_array", &SetArray, py::arg("name"), py::arg("words"),
                 R"doc(set_array(self, name, words)
--

Creates or replaces the array `name` with `words`: str as they are, ints
(32-bit) in decimal. An empty iterable leaves an empty array, written with
size 0.)doc");
}

void BindChildren(py::class_<Tree>& settings)
{
    settings.def("get_child", &GetChild, py::arg("name"),
                 R"doc(get_child(self, name)
--

A copy of the first child (index 0) of the list `name`. None when there is
no such list or it is empty.)doc");

    settings.def("get_children", &GetChildren, py::arg("name"),
                 R"doc(get_children(self, name)
--

Copies of every child of the list `name`, by index (positions the document
left out are empty trees). None when there is no such list.)doc");

    settings.def(
        "set_child",
        [](Tree& tree, py::handle name, const Tree& child) {
            // The name is converted before the scope opens. The child needs no check, because
            // pybind11 refuses an argument that is no Settings before the lambda runs.
            const WideString key = NameArgument(name);
            // An absent list gets a default-made first child.
            InNumericC([&] { tree.SetChild(key.c_str(), child); });
        },
        py::arg("name"), py::arg("child"),
        R"doc(set_child(self, name, child)
--

Stores a copy of `child` as the first child of the list `name`, creating
the list if there is none; the children after the first stay.)doc");

    settings.def("set_children", &SetChildren, py::arg("name"), py::arg("children"),
                 R"doc(set_children(self, name, children)
--

Replaces the list `name` with copies of `children`, in order.)doc");
}

// Plain values, equality, copies and repr.
void BindProtocols(py::class_<Tree>& settings)
{
    settings.def("to_dict", &ToDict,
                 R"doc(to_dict(self)
--

The whole tree as plain values: {"values": {name: text}, "arrays": {name:
[word, ...]}, "children": {name: [child dict, ...]}}, names in the tree's
order (by UTF-16 code unit). The three maps stay apart because one name may
be used in all three.)doc");

    settings.def("__eq__", &SettingsEquals, py::is_operator(), "Equal content: the same values, arrays and children.");
    // Trees compare by content and can change, so a hash would not stay valid. With None, hash()
    // raises TypeError and a tree cannot be a dict key or a set member.
    settings.attr("__hash__") = py::none();

    // A tree's nodes belong to it and hold no Python objects, so a shallow and a deep copy are the
    // same thing, and the memo of __deepcopy__ has nothing to record.
    settings.def(
        "__copy__", [](const Tree& tree) { return std::make_unique<Tree>(tree); }, "A copy of the whole tree.");
    settings.def(
        "__deepcopy__", [](const Tree& tree, py::handle) { return std::make_unique<Tree>(tree); }, py::arg("memo"),
        "A copy of the whole tree.");
    settings.def("__repr__", &SettingsRepr, "The numbers of values, arrays and child lists.");
}

} // namespace

void BindSettings(py::module_& module)
{
    // module_local keeps the registration of the C++ type within this extension module, so another
    // module that binds the same type does not clash with it.
    py::class_<Tree> settings(module, "Settings", py::module_local(), SettingsDoc);
    BindReading(settings);
    BindValuesAndArrays(settings);
    BindChildren(settings);
    BindProtocols(settings);
}

} // namespace TandrelPython
