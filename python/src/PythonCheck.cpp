/*
 * Offers the project check to Python and builds the named tuples it returns. While the module is
 * set up, the tuple classes are made and stored in Types(); at call time the converters fetch them
 * from there and work from the inside out, so that findings and planned items become tuples first,
 * then the Plan, then the ProjectCheck that holds both. check and check_text each build one
 * PythonProject and meet in CheckOne, while check_projects turns a whole iterable into records;
 * all three end in Check::CheckProjects and CheckObject. Values are passed by position, so a
 * converter's argument order must match the field order in its type's definition.
 */
#include "PythonCheck.h"

#include "ModuleTypes.h"
#include "PythonDocument.h"
#include "PythonProject.h"
#include "PythonText.h"
#include <tandrelxml/check/ProjectCheck.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace TandrelPython {
namespace {

using namespace Tessaly::CorvaneUtils;
using Check::CheckFinding;
using Check::PlannedBoundaryCondition;
using Check::PlannedGoal;
using Check::PlannedTimeStep;
using Check::ProjectCheck;
using Check::ProjectPlan;

// Calls a class stored in Types() with the fields as positional arguments. Two fields swapped here
// or in the type's definition would go unnoticed, but a wrong number of them raises TypeError when
// the tuple is made. The type must have been defined before the first call.
template <class... Fields> py::object Make(PyObject* type, Fields&&... fields)
{
    return py::reinterpret_borrow<py::object>(type)(std::forward<Fields>(fields)...);
}

// Line 0 is the library's "no line".
py::object LineObject(std::size_t line)
{
    return line == 0 ? py::object(py::none()) : py::object(py::int_(line));
}

// Present but empty text gives "" and only absent text gives None, so a script can tell the two
// apart. Both branches are spelled as py::object because the conditional operator needs one common
// type.
py::object TextOrNone(const std::optional<WideString>& text)
{
    return text ? py::object(ToStr(*text)) : py::object(py::none());
}

// Tests for presence, not for the value: a number 0 stays 0 and does not turn into None.
template <class Number> py::object NumberOrNone(const std::optional<Number>& number)
{
    return number ? py::object(py::int_(*number)) : py::object(py::none());
}

// Keeps the order of the items, and an empty vector gives an empty list rather than None. If a
// conversion throws, the partly filled list is released with the tuples already in it.
template <class Item, class Convert> py::list ListOf(const std::vector<Item>& items, Convert convert)
{
    py::list list;
    for (const Item& item : items) {
        list.append(convert(item));
    }
    return list;
}

// Rule and severity cross as their text names, not as numbers. has_errors later compares that
// severity text with "error", so a change to the name SeverityName gives for errors must be made
// there too.
py::object FindingObject(const CheckFinding& finding)
{
    return Make(Types().Finding, py::str(Check::RuleId(finding.Rule)), py::str(Check::SeverityName(finding.Severity)),
                ToStr(finding.Path), LineObject(finding.Line), ToStr(finding.Message));
}

// Name, type and node id may each be None, whereas the GUID is a str in every case. A condition
// without a node id is still converted, so the list shows the uncoupled ones as well.
py::object BoundaryConditionObject(const PlannedBoundaryCondition& bc)
{
    return Make(Types().BoundaryCondition, py::int_(bc.Index), ToStr(bc.Path), LineObject(bc.Line), ToStr(bc.Guid),
                TextOrNone(bc.Name), TextOrNone(bc.Type), py::int_(bc.FaceCount), NumberOrNone(bc.NodeId));
}

py::object TimeStepObject(const PlannedTimeStep& step)
{
    return Make(Types().TimeStep, ToStr(step.Path), LineObject(step.Line), ToStr(step.Text));
}

py::object GoalObject(const PlannedGoal& goal)
{
    return Make(Types().PlannedGoal, ToStr(goal.Guid), py::int_(goal.Parameter), py::float_(goal.InitialValue),
                NumberOrNone(goal.ExcelParameterType));
}

// StatusObject needs the ProjectStatus enum in Types(), which the module sets up before it binds
// the check. The three lists are new Python lists, so the finished tuple does not refer back to
// the C++ plan.
py::object PlanObject(const ProjectPlan& plan)
{
    return Make(Types().Plan, StatusObject(plan.Status), py::bool_(plan.Transient),
                ListOf(plan.BoundaryConditions, BoundaryConditionObject), ListOf(plan.TimeSteps, TimeStepObject),
                TextOrNone(plan.MaxPhysTime), ListOf(plan.Goals, GoalObject));
}

py::object CheckObject(const ProjectCheck& check)
{
    return Make(Types().ProjectCheck, ListOf(check.Findings, FindingObject), PlanObject(check.Plan));
}

// Holds bare pointers and copies nothing, so the strings must last until RecordType returns; the
// string literals used below do.
struct Field {
    const char* Name;
    const char* Doc;
};

// A named tuple of the module, with a docstring on the class and on each
// field.
PyObject* RecordType(py::module_& module, const char* name, const char* doc, std::initializer_list<Field> fields)
{
    // The order of this list becomes the positional order of the tuple's fields.
    py::list names;
    for (const Field& field : fields) {
        names.append(field.Name);
    }
    // namedtuple raises ValueError for a field name that is a keyword, starts with an underscore
    // or occurs twice. The module argument makes repr and pickle use the public package, not the
    // frame that happens to be calling.
    const py::object type =
        py::module_::import("collections").attr("namedtuple")(name, names, py::arg("module") = "tandrelxml");
    type.attr("__doc__") = doc;
    for (const Field& field : fields) {
        // Each field is a descriptor on the class with a writable docstring, so help() can show a
        // text for every field.
        type.attr(field.Name).attr("__doc__") = field.Doc;
    }
    // This attribute is what keeps the class alive: the local reference ends with the function,
    // and the pointer returned below is borrowed. Removing the attribute would leave a dangling
    // entry in Types().
    module.attr(name) = type;
    return type.ptr();
}

// ProjectCheck.has_errors, from the findings the tuple holds, and its truth:
// false when there is an error, as a Result is false when a project was not
// written (not a tuple's length).
void AddHasErrors(PyObject* projectCheck)
{
    // Works on the Python tuple, not on the C++ check, so it also answers for a ProjectCheck that
    // a script built or changed with _replace. The result is worked out anew on each access and
    // stops at the first error.
    const py::cpp_function hasErrors([](py::handle check) {
        const py::str error("error");
        for (const py::handle finding : check.attr("findings")) {
            // equal() compares by value, as Python's == does; two equal strings need not be the
            // same object.
            if (py::object(finding.attr("severity")).equal(error)) {
                return true;
            }
        }
        return false;
    });
    // The two None arguments stand for setter and deleter, which makes the property read-only.
    // property passes the instance to the getter itself, so this function needs no is_method.
    py::setattr(projectCheck, "has_errors",
                py::module_::import("builtins")
                    .attr("property")(hasErrors, py::none(), py::none(), "True when any finding is an error."));
    // Python looks __bool__ up on the class, and a plain built-in function does not bind to the
    // instance there; is_method wraps it so that it receives the check. Without the override, a
    // tuple of two fields would be true whatever it holds. One warning and no error gives True,
    // one error gives False.
    py::setattr(projectCheck, "__bool__",
                py::cpp_function([](py::handle check) { return !py::object(check.attr("has_errors")).cast<bool>(); },
                                 py::is_method(projectCheck), py::name("__bool__"),
                                 py::doc("True when no finding is an error (the write will do what the plan says), "
                                         "False when one is.")));
}

py::object CheckOne(const PythonProject& project)
{
    // One record goes in and the first result is taken, so CheckProjects must give back at least
    // one. The vector stays in a local variable because CheckObject reads from it by reference.
    const std::vector<ProjectCheck> checks = Check::CheckProjects({project.MakeRecord()});
    return CheckObject(checks.front());
}

py::object CheckSettings(py::object settings, py::object nodeMap, py::object transient, bool matchGuids)
{
    // The kind is settled in its own statement because settings is moved away in the next one;
    // within a single call the order in which arguments are evaluated would not be fixed.
    const DocumentKind kind = KindOfDocument(settings, "settings", "check_text");
    return CheckOne(PythonProject(std::move(settings), kind, std::move(nodeMap), std::move(transient), matchGuids));
}

py::object CheckText(py::object text, py::object nodeMap, py::object transient, bool matchGuids)
{
    // Runs before the project is built. The kind is then fixed as Text, so the str is taken as the
    // document itself and not as a path.
    RequireDocumentText(text);
    return CheckOne(
        PythonProject(std::move(text), DocumentKind::Text, std::move(nodeMap), std::move(transient), matchGuids));
}

void DefineFindingType(py::module_& module)
{
    // FindingObject fills these fields by position, while has_errors reads "severity" by name;
    // renaming or moving that field affects both.
    Types().Finding = RecordType(module, "Finding",
                                 R"doc(One thing the check found in a project, as the tool's check reports it.)doc",
                                 {
                                     {"rule", "The rule's stable id (str), such as \"unmatched-node-key\"."},
                                     {"severity", "\"error\", \"warning\" or \"note\" (a str)."},
                                     {"path", "The element, as \"Features_BC[0]/BC[3]\"; \"\" for the document as "
                                              "a whole."},
                                     {"line", "The line of the element's tag (from 1), or None when there is none "
                                              "(a node-map key that matches nothing)."},
                                     {"message", "What the check found, in a line a person can act on."},
                                 });
}

void DefinePlanTypes(py::module_& module)
{
    // BoundaryConditionObject passes its eight values in just this order. Several of them are
    // strings, so a swap would give wrong data without an error.
    Types().BoundaryCondition =
        RecordType(module, "BoundaryCondition",
                   R"doc(A boundary condition of element 0 of "Features_BC", as the write reads it.)doc",
                   {
                       {"index", "Its index in the \"BC\" list."},
                       {"path", "Its element, as \"Features_BC[0]/BC[3]\"."},
                       {"line", "The line of its tag, or None when unknown."},
                       {"guid", "Its \"GUID\" text as the document holds it."},
                       {"name", "Its \"Name\" text, or None when it has none."},
                       {"type", "Its \"Type\" text, or None when it has none."},
                       {"face_count", "The words of its \"Faces_Keys\"."},
                       {"node_id", "The network node (an int) it is coupled to; None: it stays as it is."},
                   });

    Types().TimeStep = RecordType(module, "TimeStep", R"doc(A node that gets the time step of a transient run.)doc",
                                  {
                                      {"path", "The node, as \"AmbientParameter[0]/ExcelParameterCollection[0]/"
                                               "ExcelParameter[1]\"."},
                                      {"line", "The line of its tag, or None when unknown."},
                                      {"text", "What its \"ExcelParameterValue\" becomes."},
                                  });

    Types().PlannedGoal =
        RecordType(module, "PlannedGoal", R"doc(A goal value the host will get.)doc",
                   {
                       {"guid", "The goal's GUID text as the document holds it."},
                       {"parameter", "Its parameter code (an int)."},
                       {"initial_value", "Its initial value (a float)."},
                       {"excel_parameter_type", "The type of the ambient Excel parameter the value comes from; None: "
                                                "none gives one, and the value is 0.0."},
                   });

    // PlanObject passes six values in this order. The nested types are looked up only when a plan
    // is converted, so they need not be defined before this one.
    Types().Plan =
        RecordType(module, "Plan", R"doc(What a write of the project will do, from the same read.)doc",
                   {
                       {"status", "A ProjectStatus: WRITTEN, or why the write refuses the project before anything "
                                  "is written. Whether the file can be opened and written is not known before the "
                                  "run."},
                       {"transient", "True for a transient run."},
                       {"boundary_conditions", "Every BoundaryCondition, in document order, coupled or not."},
                       {"time_steps", "Each TimeStep: the nodes that get the time step."},
                       {"max_phys_time", "The text \"MaxPhysTime\" gets (a transient run that is not refused), "
                                         "else None."},
                       {"goals", "Each PlannedGoal, in the order of goal_initial_values (empty when the host gets "
                                 "none)."},
                   });
}

// The named tuples of the check's findings and plan.
void DefineCheckTypes(py::module_& module)
{
    DefineFindingType(module);
    DefinePlanTypes(module);
    Types().ProjectCheck = RecordType(module, "ProjectCheck",
                                      R"doc(The check of one project: what a write of it will do and what will silently
go wrong in it. has_errors is True when a finding is an error; bool() of
the check is its opposite: True when fine, False when there is an error, as
a Result is False when a project was not written.)doc",
                                      {
                                          {"findings", "Each Finding, by line, then in the order found."},
                                          {"plan", "The Plan: what the write will do."},
                                      });
    // Must follow the assignment above, because it adds the property and the truth value to the
    // class just stored.
    AddHasErrors(Types().ProjectCheck);
}

} // namespace

void BindCheck(py::module_& module)
{
    // The classes have to be in Types() before a bound function runs, since Make reads them from
    // there without a null test.
    DefineCheckTypes(module);

    // node_map and transient arrive as plain objects, so None passes through to PythonProject.
    // kw_only keeps match_guids from being given by position, where a bare True would be hard to
    // read.
    module.def("check", &CheckSettings, py::arg("settings"), py::arg("node_map") = py::none(),
               py::arg("transient") = py::none(), py::kw_only(), py::arg("match_guids") = false,
               R"doc(check(settings, node_map=None, transient=None, *, match_guids=False)
--

The pre-flight check of one project: what a write of it will do (the Plan)
and what will silently go wrong in it (the findings), from the write's own
read and steps; nothing is written. The arguments are those of Project,
without the output: settings is a path (str or os.PathLike), the file's
bytes or a text file object read in blocks (the text itself goes to
check_text); a bad node_map is a TypeError or ValueError naming the key. A
project the write would refuse gives its status in the plan and an error
finding; what reading the settings raises (the file object's own
exception, OSError, UnicodeDecodeError, ReadLimitError, MemoryError) passes
out. The ProjectCheck is false when a finding is an error. Holds the
interpreter lock.)doc");

    module.def("check_text", &CheckText, py::arg("text"), py::arg("node_map") = py::none(),
               py::arg("transient") = py::none(), py::kw_only(), py::arg("match_guids") = false,
               R"doc(check_text(text, node_map=None, transient=None, *, match_guids=False)
--

As check, of the settings document `text` (a str) itself.)doc");

    module.def(
        "check_projects",
        [](py::iterable projects) {
            // MakeRecords goes through the whole iterable before the first check starts, so a
            // generator works too. The vector of checks is a temporary that lasts until ListOf has
            // converted its last item, and the list keeps its order.
            return ListOf(Check::CheckProjects(MakeRecords(std::move(projects))), CheckObject);
        },
        py::arg("projects"),
        R"doc(check_projects(projects)
--

The check of each project, as write_config_files would take it, in order:
every project is checked, also those after one the write would stop at.
The outputs are not looked at and nothing is written. TypeError, before any
project is read, for an element that is no Project; otherwise raises as
check does. Holds the interpreter lock.)doc");
}

} // namespace TandrelPython
