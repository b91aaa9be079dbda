/*
 * Gives scripts the types Transient, Project and Result and two functions that write configuration
 * files. Both functions run WriteProjects: write_config_files is bound to it directly and hands
 * its result back, while write_config_file wraps its arguments in a list of one project and turns
 * a failed result into an exception. Transient numbers and the kind of a settings document are
 * checked when the Python object is made, before a run starts. The exceptions raised here carry
 * the same status objects that a Result shows, so a script can handle either form alike.
 */
#include "PythonWrite.h"

#include "ModuleTypes.h"
#include "PythonDocument.h"
#include "PythonProject.h"
#include "PythonText.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace TandrelPython {
namespace {

using namespace Tessaly::CorvaneUtils;
using NativeTandrelXmlConfig::ConfigurationResult;
using NativeTandrelXmlConfig::NativeTransientData;
using NativeTandrelXmlConfig::ProjectStatus;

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
    // Going through Python's float repr gives the shortest text that reads back as the same
    // number: 0.1 shows as 0.1, where std::to_string would give 0.100000.
    return "Transient(time_step=" + Repr(py::float_(transient.TimeStep)) +
           ", duration=" + Repr(py::float_(transient.Duration)) + ")";
}

std::string ReprOf(const ConfigurationResult& result)
{
    // The message is made a str first so that its repr adds quotes and escapes.
    return "Result(projects_written=" + std::to_string(result.ProjectsWritten) +
           ", status=" + Repr(StatusObject(result.Status)) + ", message=" + Repr(py::str(Message(result))) + ")";
}

std::string ReprOf(const PythonProject& project)
{
    const py::object& settings = project.Settings();
    // A document's text or bytes by its length: it may be megabytes.
    std::string settingsText;
    // The kind fixed at construction decides which size macro may be used, since each is valid for
    // its own object type only. The text's length counts characters, not UTF-16 units.
    if (project.Kind() == DocumentKind::Text) {
        settingsText = "<text of " + std::to_string(PyUnicode_GET_LENGTH(settings.ptr())) + " characters>";
    } else if (project.Kind() == DocumentKind::Bytes) {
        settingsText = "<" + std::to_string(PyBytes_GET_SIZE(settings.ptr())) + " bytes>";
    } else {
        settingsText = Repr(settings);
    }
    // `match_guids` appears only when it is on; leaving it out means the default, False.
    return "Project(settings=" + settingsText + ", output=" + Repr(project.Output()) +
           ", node_map=" + Repr(project.NodeMap()) + ", transient=" + Repr(project.Transient()) +
           (project.MatchGuids() ? ", match_guids=True)" : ")");
}

// A number of a transient run, refused as the tool refuses its options.
double TransientNumber(double number, const char* field)
{
    // The finite test is needed beside the comparison: NaN <= 0.0 is false, so NaN would pass the
    // second test alone, as would positive infinity. Zero is refused too.
    if (!std::isfinite(number) || number <= 0.0) {
        throw py::value_error(std::string(field) + " must be a finite number above 0, not " + Repr(py::float_(number)));
    }
    return number;
}

// A write the file system refused: an OSError (as OutputRefused, also a
// ProjectRefused) naming the path, the cause as its errno.
[[noreturn]] void ThrowOutputRefused(const ConfigurationResult& result, py::handle output)
{
    // An OSError needs an errno, so a failure that came without a cause is reported as a general
    // input/output error.
    const int cause = result.SystemError != 0 ? result.SystemError : EIO;
    // Turns an os.PathLike into the str or bytes it stands for, so `filename` on the exception is
    // a plain path.
    const py::object fileName = py::module_::import("os").attr("fspath")(output);
    std::string reason = NativeTandrelXmlConfig::Describe(result.Status);
    reason += std::string(": ") + std::strerror(cause);
    // Called with three arguments, an OSError type fills errno, strerror and filename from them
    // and builds its text from all three.
    const py::object error = py::reinterpret_borrow<py::object>(Types().OutputRefused)(cause, reason, fileName);
    error.attr("status") = StatusObject(result.Status);
    // Taken from the finished exception, so it holds the errno and the path as well as the reason.
    // This differs from the message of a Result, which has no path.
    error.attr("message") = py::str(error);
    PyErr_SetObject(Types().OutputRefused, error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void ThrowProjectRefused(const ConfigurationResult& result, py::handle output)
{
    // These two statuses concern the output file and become an OSError. ThrowOutputRefused does
    // not return, so the code below sees the other statuses only.
    if (result.Status == ProjectStatus::CannotOpenOutput || result.Status == ProjectStatus::OutputIncomplete) {
        ThrowOutputRefused(result, output);
    }
    const std::string message = Message(result);
    const py::object error = py::reinterpret_borrow<py::object>(Types().ProjectRefused)(message);
    error.attr("status") = StatusObject(result.Status);
    error.attr("message") = message;
    // Set even when it is 0, so a handler for ProjectRefused can read `errno` whichever of the two
    // exceptions arrived.
    error.attr("errno") = result.SystemError;
    PyErr_SetObject(Types().ProjectRefused, error.ptr());
    throw py::error_already_set();
}

PythonProject MakeProject(py::object settings, py::object output, py::object nodeMap, py::object transient,
                          bool matchGuids)
{
    // Found in a statement of its own because `settings` is moved in the next one; inside the same
    // argument list the order of the two would be unspecified.
    const DocumentKind kind = KindOfDocument(settings, "settings", "Project.from_text");
    return PythonProject(std::move(settings), kind, std::move(output), std::move(nodeMap), std::move(transient),
                         matchGuids);
}

PythonProject MakeProjectOfText(py::object text, py::object output, py::object nodeMap, py::object transient,
                                bool matchGuids)
{
    // The kind is then given as Text outright, so the content is not examined to tell a document
    // from a path.
    RequireDocumentText(text);
    return PythonProject(std::move(text), DocumentKind::Text, std::move(output), std::move(nodeMap),
                         std::move(transient), matchGuids);
}

// Returns None on success. `output` is copied into the project rather than moved, because the
// exception for a failed result still needs it. Exceptions raised while the project is made or its
// settings are read pass through unchanged.
void WriteOneProject(py::object settings, py::object output, py::object nodeMap, py::object transient, bool matchGuids)
{
    py::list projects;
    projects.append(
        py::cast(MakeProject(std::move(settings), output, std::move(nodeMap), std::move(transient), matchGuids)));
    const ConfigurationResult result = WriteProjects(projects);
    if (!result.Succeeded()) {
        ThrowProjectRefused(result, output);
    }
}

py::object TransientEquals(const NativeTransientData& transient, py::handle other)
{
    // NotImplemented lets Python ask the other operand and then fall back to identity, so
    // comparing with an unrelated object gives False instead of a TypeError.
    if (!py::isinstance<NativeTransientData>(other)) {
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    }
    const auto& that = other.cast<const NativeTransientData&>();
    // The comparison is exact, with no tolerance: a duration of 0.1 + 0.2 does not equal one of
    // 0.3.
    return py::bool_(transient.TimeStep == that.TimeStep && transient.Duration == that.Duration);
}

void BindTransient(py::module_& module)
{
    // With `__eq__` defined and no `__hash__`, pybind11 sets `__hash__` to None, so a Transient
    // cannot be a dict key or a set member. The module-local registration keeps the type from
    // clashing with another extension that binds the same C++ type.
    py::class_<NativeTransientData>(module, "Transient", py::module_local(),
                                    R"doc(Transient(time_step: float, duration: float)

The run-time settings of a transient coupled run: the time step goes into
the Excel parameters of type 1077, the duration into "MaxPhysTime". Both
are finite numbers above 0; anything else is a ValueError naming the
field.)doc")
        .def(py::init([](double timeStep, double duration) {
                 // Braces evaluate from left to right, so when both numbers are bad, as in
                 // Transient(0, -1), the error names time_step.
                 return NativeTransientData{TransientNumber(timeStep, "time_step"),
                                            TransientNumber(duration, "duration")};
             }),
             py::arg("time_step"), py::arg("duration"), "__init__(self, time_step, duration)\n--\n\n")
        .def_property_readonly(
            "time_step", [](const NativeTransientData& transient) { return transient.TimeStep; }, "The time step.")
        .def_property_readonly(
            "duration", [](const NativeTransientData& transient) { return transient.Duration; }, "The duration.")
        .def("__eq__", &TransientEquals, py::is_operator(), "The same time step and duration.")
        .def("__repr__", [](const NativeTransientData& transient) { return ReprOf(transient); });
}

void BindProject(py::module_& module)
{
    // Both ways to make a Project are factories that settle the document's kind before the object
    // exists. The properties have no setters, so a script cannot assign new settings that would no
    // longer match that kind.
    py::class_<PythonProject>(module, "Project", py::module_local(),
                              R"doc(Project(settings, output, node_map=None, transient=None, *, match_guids=False)

One coupled project of a run.

settings: the settings file as a path (str or os.PathLike), its bytes, or
  a text file object; the document's text itself goes to Project.from_text.
  It is read only when the run reaches the project: a path or bytes
  decoded as read_text decodes a file, a file object in blocks through
  read(n). Whatever the file object raises passes out of the run
  unchanged, with everything released and the locale restored. (A str
  holding '<' or a line break is still taken as the text, with a
  DeprecationWarning, for this release.)
output: the path of the configuration file to write (str, bytes or
  os.PathLike), replacing any file there.
node_map: a mapping from the GUID text of a boundary condition (matched
  exactly, code unit by code unit) to the id of the network node it couples
  to, an int from 0 to 65535. Other types raise TypeError, ids out of range
  ValueError, naming the key, when the Project is made.
transient: a Transient for a transient run, None for a steady one.
match_guids: when True, a key that is the same GUID as exactly one boundary
  condition's GUID text, written otherwise (case, braces, hyphens), is taken
  as that text, and the check notes it (node-key-taken-as-guid).)doc")
        .def(py::init(&MakeProject), py::arg("settings"), py::arg("output"), py::arg("node_map") = py::none(),
             py::arg("transient") = py::none(), py::kw_only(), py::arg("match_guids") = false,
             "__init__(self, settings, output, node_map=None, transient=None, *, match_guids=False)\n--\n\n")
        .def_static("from_text", &MakeProjectOfText, py::arg("text"), py::arg("output"),
                    py::arg("node_map") = py::none(), py::arg("transient") = py::none(), py::kw_only(),
                    py::arg("match_guids") = false,
                    R"doc(from_text(text, output, node_map=None, transient=None, *, match_guids=False)
--

The project of the settings document `text` (a str); the other arguments
are those of Project.)doc")
        .def_property_readonly("settings", &PythonProject::Settings, "The settings as given.")
        .def_property_readonly("output", &PythonProject::Output, "The output path as given.")
        .def_property_readonly("node_map", &PythonProject::NodeMap, "A new dict of the node map.")
        .def_property_readonly("transient", &PythonProject::Transient, "The Transient, or None.")
        .def_property_readonly("match_guids", &PythonProject::MatchGuids, "Whether GUID matching is on.")
        .def("__repr__", [](const PythonProject& project) { return ReprOf(project); });
}

void BindResult(py::module_& module)
{
    // No constructor is bound, so a script receives a Result from a run but cannot make one.
    // `message` uses the function that also words ProjectRefused, which keeps the two texts the
    // same.
    py::class_<ConfigurationResult>(module, "Result", py::module_local(),
                                    R"doc(The outcome of write_config_files.

bool(result) is True when every project was written and False when one
was refused, as bool() of a ProjectCheck is False when it found an error.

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
}

} // namespace

void BindWrite(py::module_& module)
{
    // The types come before the functions because pybind11 writes a function's signature text when
    // it is defined, and a type not yet registered would appear there under its C++ name.
    BindTransient(module);
    BindProject(module);
    BindResult(module);

    // The doc strings open with the name, the arguments and a "--" line, the form in which CPython
    // reads a built-in's signature. It is written by hand, so a change to the py::arg list must be
    // made there too.
    module.def("write_config_files", &WriteProjects, py::arg("projects"),
               R"doc(write_config_files(projects)
--

The host's call: writes the configuration file of each project in order
and stops at the first project that fails; the files written before it
stay. A refused project is reported in the Result, not raised. Raises
TypeError, before anything is written, for an element that is no Project;
what reading a project's settings raises (the file object's own exception,
OSError, UnicodeDecodeError, ReadLimitError, MemoryError) passes out, with
the projects before it written. Holds the interpreter lock.)doc");

    // The defaults and the keyword-only mark repeat those of Project's constructor; keep them in
    // step, since the arguments are passed straight on to MakeProject.
    module.def("write_config_file", &WriteOneProject, py::arg("settings"), py::arg("output"),
               py::arg("node_map") = py::none(), py::arg("transient") = py::none(), py::kw_only(),
               py::arg("match_guids") = false,
               R"doc(write_config_file(settings, output, node_map=None, transient=None, *, match_guids=False)
--

Writes one project's configuration file; the arguments are those of
Project (for a document's text: write_config_files([Project.from_text(...)])).
When the file system refuses the output (a missing folder, no permission,
a full disk) it raises OutputRefused, an OSError with .errno and .filename
whose message names the path; when the library refuses the document,
ProjectRefused (with .status and .message); otherwise it raises as
write_config_files. Holds the interpreter lock.)doc");
}

} // namespace TandrelPython
