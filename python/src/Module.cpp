// tandrelxml._tandrelxml: the library for Python scripts; the package
// tandrelxml re-exports it.

#include "ModuleTypes.h"
#include "PythonCheck.h"
#include "PythonGoals.h"
#include "PythonSettings.h"
#include "PythonText.h"
#include "PythonWrite.h"
#include "config/ProjectStatusTable.h"
#include <tandrelxml/api/TandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <pybind11/pybind11.h>

#include <cctype>
#include <string>

namespace {

namespace py = pybind11;
using namespace Tessaly::CorvaneUtils;
using namespace TandrelPython;

// The member name of tandrelxml.ProjectStatus: the status's id in capitals.
std::string StatusName(const NativeTandrelXmlConfig::ProjectStatusEntry& entry)
{
    // The loop below edits this string in place, so it works on its own string and leaves the
    // table entry as it is.
    std::string name = entry.Id;
    for (char& c : name) {
        // A Python attribute name cannot hold a dash, so an id "a-b" becomes "A_B". The cast to
        // unsigned char matters because std::toupper is undefined for a negative char value.
        c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

const char* const ModuleDoc = R"doc(Configuration files of coupled Tessaly/Corvane runs, and goal initial values.

For every coupled project the library reads the project's settings
document, turns the boundary conditions that the network couples to into
averaging nodes carrying the network node's id, and for a transient run puts
the run's time step and duration into the document; it then writes the
result as the project's UTF-8 XML configuration file.

    project = Project("pump.settings", "pump.xml",
                      node_map={"{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}": 12},
                      transient=Transient(time_step=0.01, duration=3600))
    result = write_config_files([project])

A str or os.PathLike is a path, bytes are a file's bytes, and a document's
text goes only through the names that say so (Project.from_text,
check_text, goal_initial_values_text, Settings.from_text).

check() and check_projects() say beforehand what such a write will do and
what will silently go wrong in it: findings with stable rule ids, and the
plan of each project.

Text crosses as UTF-16 code units, as the library holds it: a lone
surrogate in a str is one code unit, and comes back as itself.

Every call holds the interpreter lock until it returns: the library's calls
must not overlap, because a run switches the process's numeric locale
(LC_NUMERIC) to "C" while it reads and writes. The locale is restored
before the call returns, also when it raises.)doc";

// ProjectStatus, an IntEnum with the C interface's numbers.
void BindProjectStatus(py::module_& module)
{
    // IntEnum takes its members as (name, value) pairs. The value is the C++ enum's own number,
    // which lets StatusObject find a member again by casting the native status to int.
    py::list members;
    for (const auto& entry : NativeTandrelXmlConfig::ProjectStatuses) {
        members.append(py::make_tuple(StatusName(entry), static_cast<int>(entry.Status)));
    }
    // Without the module argument the enum would guess its module from the calling Python frame,
    // and repr and pickle would then not find it under the public package.
    py::object statusEnum =
        py::module_::import("enum").attr("IntEnum")("ProjectStatus", members, py::arg("module") = "tandrelxml");
    statusEnum.attr("__doc__") = "Why a project was not written (WRITTEN: it was). Result.message and "
                                 "ProjectRefused.message describe each in a line.";
    module.attr("ProjectStatus") = statusEnum;
    // A borrowed pointer: the module attribute set above keeps the class alive once statusEnum is
    // released at the end of this function.
    Types().ProjectStatusEnum = statusEnum.ptr();
}

// ProjectRefused for a document the library refuses, OutputRefused (also an
// OSError) for an output the file system refuses.
void BindRefusals(py::module_& module)
{
    // Gives a new reference, or null with a Python error set. The text before the last dot of the
    // name becomes the class's __module__.
    PyObject* refused = PyErr_NewExceptionWithDoc(
        "tandrelxml.ProjectRefused",
        "The library refused the project of write_config_file: .status (a ProjectStatus) says why, .message "
        "in a line (also str() of the exception), .errno the system's cause of an output failure (0: none).",
        PyExc_Exception, nullptr);
    if (refused == nullptr) {
        // error_already_set takes over the pending Python error, so it may be thrown only while
        // one is set, as it is after the failed call above.
        throw py::error_already_set();
    }
    // Steals the new reference instead of adding one, which leaves the module attribute as the
    // owner. The raw pointer stored next is borrowed from it.
    module.attr("ProjectRefused") = py::reinterpret_steal<py::object>(refused);
    Types().ProjectRefused = refused;

    // With both bases, a caller's "except ProjectRefused" and "except OSError" each catch an
    // output failure. The first base has to exist already, so the two classes are made in this
    // order.
    const py::tuple bases = py::make_tuple(py::handle(refused), py::handle(PyExc_OSError));
    PyObject* outputRefused = PyErr_NewExceptionWithDoc(
        "tandrelxml.OutputRefused",
        "The file system refused the output of write_config_file (a missing folder, no permission, a full "
        "disk): an OSError, with .errno, .strerror and .filename (the output path, which its message names), "
        "and a ProjectRefused, with .status (CANNOT_OPEN_OUTPUT or OUTPUT_INCOMPLETE) and .message.",
        bases.ptr(), nullptr);
    if (outputRefused == nullptr) {
        throw py::error_already_set();
    }
    module.attr("OutputRefused") = py::reinterpret_steal<py::object>(outputRefused);
    Types().OutputRefused = outputRefused;
}

// Both registrations are local: they translate exceptions for the functions of this module and
// leave other pybind11 modules in the process alone.
void BindReadErrors(py::module_& module)
{
    // The C++ class derives from std::runtime_error, so without this registration pybind11's
    // default translation would raise a plain RuntimeError.
    auto& readLimit = py::register_local_exception<CKivoReadLimitError>(module, "ReadLimitError", PyExc_ValueError);
    readLimit.attr("__doc__") = "A settings document asks the reader for more than its own length can justify "
                                "(indexed elements nested more than 512 deep, a child index far beyond the text). "
                                "A ValueError.";
    // Rethrowing is how the translator learns the exception's type. A type that neither handler
    // names leaves the lambda again, and pybind11 passes it on to the next translator. The null
    // test is needed because rethrowing an empty exception_ptr is undefined.
    py::register_local_exception_translator([](std::exception_ptr error) {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const GuidFormatError& guidError) {
            PyErr_SetString(PyExc_ValueError, guidError.what());
        } catch (const DuplicateGuidError& guidError) {
            PyErr_SetString(PyExc_ValueError, guidError.what());
        }
    });
}

void BindReadText(py::module_& module)
{
    module.def(
        "read_text", [](py::handle path) { return ToStr(ReadTextFile(path)); }, py::arg("path"),
        R"doc(read_text(path)
--

The text of a settings, node-map or job file, decoded exactly as the tool
decodes it: UTF-16 LE or BE after their byte-order mark, otherwise UTF-8 (a
byte-order mark dropped), where a three-byte sequence encoding a single
surrogate gives that surrogate, so the library's own files read back.
UnicodeDecodeError (its start: the byte offset) for bytes that do not
decode; OSError when the file cannot be read. Holds the interpreter lock.)doc");
}

} // namespace

PYBIND11_MODULE(_tandrelxml, module)
{
    py::options options;
    // The docstrings begin with their own signature line followed by "--", which CPython turns
    // into the text signature that help() and inspect show. That works only at the very start of
    // the docstring, where pybind11 would otherwise put its generated signature. The setting lasts
    // as long as the options object, so that must outlive the Bind calls below.
    options.disable_function_signatures();

    module.doc() = ModuleDoc;
    module.attr("__version__") = TANDREL_VERSION;

    // The status enum and the refusal classes are in Types() before the import finishes, and so
    // before a script can call a bound function that needs them. An exception from one of these
    // calls makes the import fail.
    BindProjectStatus(module);
    BindRefusals(module);
    BindReadErrors(module);
    BindReadText(module);
    BindWrite(module);
    BindGoals(module);
    BindCheck(module);
    BindSettings(module);
}
