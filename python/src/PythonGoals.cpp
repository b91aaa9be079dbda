/*
 * Turns a settings document into Python dicts of its goals, keyed by uuid.UUID or by the GUID text
 * as written. The four module functions differ in two choices: what the argument may be (a
 * document, or a str that holds the text) and which dict is built. The argument is first brought
 * to one WideString, then handed to TandrelXmlConfig, and the returned pairs go into a dict in the
 * order they arrive.
 */
#include "PythonGoals.h"

#include "PythonDocument.h"
#include "PythonText.h"
#include <tandrelxml/api/TandrelXmlConfig.h>

namespace TandrelPython {
namespace {

using namespace Tessaly::CorvaneUtils;

WideString TextArgument(py::handle text)
{
    RequireDocumentText(text);
    return ToWide(text);
}

// The kind is settled before anything is read. A str counts as a path unless it holds a '<' or a
// line break: "a.xml" is opened as a file, while "<a/>" is taken as text with a warning that names
// textForm.
WideString SettingsArgument(const py::object& settings, const char* textForm)
{
    return DocumentText(settings, KindOfDocument(settings, "settings", textForm));
}

py::dict GoalInitialValues(const WideString& text)
{
    const py::object uuid = py::module_::import("uuid").attr("UUID");
    py::dict goals;
    for (const auto& [guid, value] : TandrelXmlConfig::PopulateAmbientParameterValues(text)) {
        // UUID reads its bytes argument as 16 bytes, most significant first within each field, so
        // the GUID's data is passed as it lies, without swapping.
        const py::bytes bytes(reinterpret_cast<const char*>(guid.data), guid.size());
        goals[uuid(py::arg("bytes") = bytes)] = value;
    }
    return goals;
}

py::dict RawGoalValues(const WideString& text)
{
    py::dict goals;
    for (const auto& [guidText, value] : TandrelXmlConfig::CollectRawGoalValues(text)) {
        goals[ToStr(guidText)] = value;
    }
    return goals;
}

} // namespace

void BindGoals(py::module_& module)
{
    module.def(
        "goal_initial_values",
        [](const py::object& settings) {
            return GoalInitialValues(SettingsArgument(settings, "goal_initial_values_text"));
        },
        py::arg("settings"),
        R"doc(goal_initial_values(settings)
--

Every goal of the settings file `settings` (a path, the file's bytes, or a
text file object, as Project takes it) with its initial value from the
document's ambient Excel parameters, in the library's order (by GUID).
ValueError for a goal GUID text that is no GUID, or two texts of one GUID;
ReadLimitError for a document the reader cannot take in; OSError and
UnicodeDecodeError as read_text. Holds the interpreter lock.)doc");

    module.def(
        "goal_initial_values_text", [](py::handle text) { return GoalInitialValues(TextArgument(text)); },
        py::arg("text"),
        R"doc(goal_initial_values_text(text)
--

As goal_initial_values, of the settings document `text` itself.)doc");

    module.def(
        "raw_goal_values",
        [](const py::object& settings) { return RawGoalValues(SettingsArgument(settings, "raw_goal_values_text")); },
        py::arg("settings"),
        R"doc(raw_goal_values(settings)
--

As goal_initial_values, but keyed by each goal's GUID text as the document
holds it, without GUID parsing, in UTF-16 code-unit order. Holds the
interpreter lock.)doc");

    module.def(
        "raw_goal_values_text", [](py::handle text) { return RawGoalValues(TextArgument(text)); }, py::arg("text"),
        R"doc(raw_goal_values_text(text)
--

As raw_goal_values, of the settings document `text` itself.)doc");
}

} // namespace TandrelPython
