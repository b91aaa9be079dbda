// tandrelxml._tandrelxml: the library for Python scripts; the package
// tandrelxml re-exports it.

#include "ModuleTypes.h"
#include "PythonCheck.h"
#include "PythonProject.h"
#include "PythonSettings.h"
#include "PythonText.h"
#include "config/ProjectStatusTable.h"
#include <tandrelxml/api/TandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <pybind11/pybind11.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

namespace py = pybind11;
using namespace Tessaly::CorvaneUtils;
using namespace TandrelPython;
using NativeTandrelXmlConfig::ConfigurationResult;
using NativeTandrelXmlConfig::NativeTransientData;

// The member name of tandrelxml.ProjectStatus: the status's id in capitals.
std::string StatusName(const NativeTandrelXmlConfig::ProjectStatusEntry& entry)
{
    std::string name = entry.Id;
    for (char& c : name) {
        c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// The status in a line, with the system's cause when it gave one, as the
// tool says it.
std::string Message(const ConfigurationResult& result)
{
    std::string message = NativeTandrelXmlConfig::Describe(result.Status);
    if (result.SystemError != 0) {
        message += std::string(": ") + std::strerror(result.SystemError);
    }
    return message;
}

std::string ReprOf(const NativeTransientData& transient)
{
    return "Transient(time_step=" + Repr(py::float_(transient.TimeStep)) +
           ", duration=" + Repr(py::float_(transient.Duration)) + ")";
}

std::string ReprOf(const ConfigurationResult& result)
{
    return "Result(projects_written=" + std::to_string(result.ProjectsWritten) +
           ", status=" + Repr(StatusObject(result.Status)) + ", message=" + Repr(py::str(Message(result))) + ")";
}

std::string ReprOf(const PythonProject& project)
{
    const py::object& settings = project.Settings();
    const std::string settingsText =
        PyUnicode_Check(settings.ptr())
            ? "<text of " + std::to_string(PyUnicode_GET_LENGTH(settings.ptr())) + " characters>"
            : Repr(settings);
    return "Project(settings=" + settingsText + ", output=" + Repr(project.Output()) +
           ", node_map=" + Repr(project.NodeMap()) + ", transient=" + Repr(project.Transient()) + ")";
}

void RequireText(py::handle text)
{
    if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error("text must be the document's text (str), not " + TypeName(text));
    }
}

[[noreturn]] void ThrowProjectRefused(const ConfigurationResult& result)
{
    const std::string message = Message(result);
    const py::object error = py::reinterpret_borrow<py::object>(Types().ProjectRefused)(message);
    error.attr("status") = StatusObject(result.Status);
    error.attr("message") = message;
    error.attr("errno") = result.SystemError;
    PyErr_SetObject(Types().ProjectRefused, error.ptr());
    throw py::error_already_set();
}

const char* const ModuleDoc = R"doc(Configuration files of coupled Tessaly/Corvane runs, and goal initial values.

For every coupled project the library reads the project's settings
document, turns the boundary conditions that the network couples to into
averaging nodes carrying the network node's id, and for a transient run puts
the run's time step and duration into the document; it then writes the
result as the project's UTF-8 XML configuration file.

    project = Project(pathlib.Path("pump.settings"), "pump.xml",
                      node_map={"{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}": 12},
                      transient=Transient(time_step=0.01, duration=3600))
    result = write_config_files([project])

check() and check_projects() say beforehand what such a write will do and
what will silently go wrong in it: findings with stable rule ids, and the
plan of each project.

Text crosses as UTF-16 code units, as the library holds it: a lone
surrogate in a str is one code unit, and comes back as itself.

Every call holds the interpreter lock until it returns: the library's calls
must not overlap, because a run switches the process's numeric locale
(LC_NUMERIC) to "C" while it reads and writes. The locale is restored
before the call returns, also when it raises.)doc";

} // namespace

PYBIND11_MODULE(_tandrelxml, module)
{
    py::options options;
    options.disable_function_signatures();

    module.doc() = ModuleDoc;
    module.attr("__version__") = TANDREL_VERSION;

    // ProjectStatus, an IntEnum with the C interface's numbers.
    py::list members;
    for (const auto& entry : NativeTandrelXmlConfig::ProjectStatuses) {
        members.append(py::make_tuple(StatusName(entry), static_cast<int>(entry.Status)));
    }
    py::object statusEnum =
        py::module_::import("enum").attr("IntEnum")("ProjectStatus", members, py::arg("module") = "tandrelxml");
    statusEnum.attr("__doc__") = "Why a project was not written (WRITTEN: it was). Result.message and "
                                 "ProjectRefused.message describe each in a line.";
    module.attr("ProjectStatus") = statusEnum;
    Types().ProjectStatusEnum = statusEnum.ptr();

    PyObject* refused = PyErr_NewExceptionWithDoc(
        "tandrelxml.ProjectRefused",
        "The library refused the project of write_config_file: .status (a ProjectStatus) says why, .message "
        "in a line (also str() of the exception), .errno the system's cause of an output failure (0: none).",
        PyExc_Exception, nullptr);
    if (refused == nullptr) {
        throw py::error_already_set();
    }
    module.attr("ProjectRefused") = py::reinterpret_steal<py::object>(refused);
    Types().ProjectRefused = refused;

    auto& readLimit = py::register_local_exception<CKivoReadLimitError>(module, "ReadLimitError", PyExc_ValueError);
    readLimit.attr("__doc__") = "A settings document asks the reader for more than its own length can justify "
                                "(indexed elements nested more than 512 deep, a child index far beyond the text). "
                                "A ValueError.";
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

    module.def(
        "read_text", [](py::handle path) { return ToStr(ReadTextFile(path)); }, py::arg("path"),
        R"doc(read_text(path: str | os.PathLike) -> str

The text of a settings, node-map or job file, decoded exactly as the tool
decodes it: UTF-16 LE or BE after their byte-order mark, otherwise UTF-8 (a
byte-order mark dropped), where a three-byte sequence encoding a single
surrogate gives that surrogate, so the library's own files read back.
UnicodeDecodeError (its start: the byte offset) for bytes that do not
decode; OSError when the file cannot be read. Holds the interpreter lock.)doc");

    py::class_<NativeTransientData>(module, "Transient", py::module_local(),
                                    R"doc(Transient(time_step: float, duration: float)

The run-time settings of a transient coupled run: the time step goes into
the Excel parameters of type 1077, the duration into "MaxPhysTime".)doc")
        .def(py::init([](double timeStep, double duration) {
                 return NativeTransientData{timeStep, duration};
             }),
             py::arg("time_step"), py::arg("duration"))
        .def_property_readonly(
            "time_step", [](const NativeTransientData& transient) { return transient.TimeStep; }, "The time step.")
        .def_property_readonly(
            "duration", [](const NativeTransientData& transient) { return transient.Duration; }, "The duration.")
        .def(
            "__eq__",
            [](const NativeTransientData& transient, py::handle other) -> py::object {
                if (!py::isinstance<NativeTransientData>(other)) {
                    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                }
                const auto& that = other.cast<const NativeTransientData&>();
                return py::bool_(transient.TimeStep == that.TimeStep && transient.Duration == that.Duration);
            },
            py::is_operator(), "The same time step and duration.")
        .def("__repr__", [](const NativeTransientData& transient) { return ReprOf(transient); });

    py::class_<PythonProject>(module, "Project", py::module_local(),
                              R"doc(Project(settings, output, node_map=None, transient=None)

One coupled project of a run.

settings: the settings document as its text (str), a path (os.PathLike,
  such as pathlib.Path; a str is always the text), or a text file object.
  A path or file object is read only when the run reaches the project: a
  file in blocks through read(n), a path decoded as read_text decodes it.
  Whatever the file object raises passes out of the run unchanged, with
  everything released and the locale restored.
output: the path of the configuration file to write (str, bytes or
  os.PathLike), replacing any file there.
node_map: a mapping from the GUID text of a boundary condition (matched
  exactly, code unit by code unit) to the id of the network node it couples
  to, an int from 0 to 65535. Other types raise TypeError, ids out of range
  ValueError, naming the key, when the Project is made.
transient: a Transient for a transient run, None for a steady one.)doc")
        .def(py::init<py::object, py::object, py::object, py::object>(), py::arg("settings"), py::arg("output"),
             py::arg("node_map") = py::none(), py::arg("transient") = py::none())
        .def_property_readonly("settings", &PythonProject::Settings, "The settings as given.")
        .def_property_readonly("output", &PythonProject::Output, "The output path as given.")
        .def_property_readonly("node_map", &PythonProject::NodeMap, "A new dict of the node map.")
        .def_property_readonly("transient", &PythonProject::Transient, "The Transient, or None.")
        .def("__repr__", [](const PythonProject& project) { return ReprOf(project); });

    py::class_<ConfigurationResult>(module, "Result", py::module_local(),
                                    R"doc(The outcome of write_config_files; true when every project was written.

projects_written: the projects before this index were written.
status: WRITTEN, or why project `projects_written` was not (the projects
  after it were not touched).
message: the status in a line.
errno: the system's cause of an output failure, 0 when there is none.)doc")
        .def_property_readonly(
            "projects_written", [](const ConfigurationResult& result) { return result.ProjectsWritten; },
            "How many projects were written, from the first.")
        .def_property_readonly(
            "status", [](const ConfigurationResult& result) { return StatusObject(result.Status); },
            "A ProjectStatus: WRITTEN, or why the next project was not written.")
        .def_property_readonly("message", &Message,
                               "The status in a line a person can act on, with the system's cause if any.")
        .def_property_readonly(
            "errno", [](const ConfigurationResult& result) { return result.SystemError; },
            "The system's cause (an errno value) of CANNOT_OPEN_OUTPUT or OUTPUT_INCOMPLETE; 0: none.")
        .def("__bool__", &ConfigurationResult::Succeeded, "True when every project was written.")
        .def("__repr__", [](const ConfigurationResult& result) { return ReprOf(result); });

    module.def("write_config_files", &WriteProjects, py::arg("projects"),
               R"doc(write_config_files(projects: Iterable[Project]) -> Result

The host's call: writes the configuration file of each project in order
and stops at the first project that fails; the files written before it
stay. A refused project is reported in the Result, not raised. Raises
TypeError, before anything is written, for an element that is no Project;
what reading a project's settings raises (the file object's own exception,
OSError, UnicodeDecodeError, ReadLimitError, MemoryError) passes out, with
the projects before it written. Holds the interpreter lock.)doc");

    module.def(
        "write_config_file",
        [](py::object settings, py::object output, py::object nodeMap, py::object transient) {
            py::list projects;
            projects.append(py::cast(PythonProject(settings, output, nodeMap, transient)));
            const ConfigurationResult result = WriteProjects(projects);
            if (!result.Succeeded()) {
                ThrowProjectRefused(result);
            }
        },
        py::arg("settings"), py::arg("output"), py::arg("node_map") = py::none(), py::arg("transient") = py::none(),
        R"doc(write_config_file(settings, output, node_map=None, transient=None) -> None

Writes one project's configuration file; the arguments are those of
Project. Raises ProjectRefused (with .status and .message) when the library
refuses the project, and otherwise as write_config_files. Holds the
interpreter lock.)doc");

    module.def(
        "goal_initial_values",
        [](py::handle text) {
            RequireText(text);
            const py::object uuid = py::module_::import("uuid").attr("UUID");
            py::dict goals;
            for (const auto& [guid, value] : TandrelXmlConfig::PopulateAmbientParameterValues(ToWide(text))) {
                const py::bytes bytes(reinterpret_cast<const char*>(guid.data), guid.size());
                goals[uuid(py::arg("bytes") = bytes)] = value;
            }
            return goals;
        },
        py::arg("text"),
        R"doc(goal_initial_values(text: str) -> dict[uuid.UUID, float]

Every goal of the settings document `text` with its initial value from the
document's ambient Excel parameters, in the library's order (by GUID).
ValueError for a goal GUID text that is no GUID, or two texts of one GUID;
ReadLimitError for a document the reader cannot take in. Holds the
interpreter lock.)doc");

    module.def(
        "raw_goal_values",
        [](py::handle text) {
            RequireText(text);
            py::dict goals;
            for (const auto& [guidText, value] : TandrelXmlConfig::CollectRawGoalValues(ToWide(text))) {
                goals[ToStr(guidText)] = value;
            }
            return goals;
        },
        py::arg("text"),
        R"doc(raw_goal_values(text: str) -> dict[str, float]

As goal_initial_values, but keyed by each goal's GUID text as the document
holds it, without GUID parsing, in UTF-16 code-unit order. Holds the
interpreter lock.)doc");

    BindCheck(module);
    BindSettings(module);
}
