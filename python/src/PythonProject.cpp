/*
 * Holds one project as a script gave it and turns it into the record that the library's run takes.
 * The constructors convert the output path, node map and transient data at once, so wrong
 * arguments raise there, while the settings stay a Python object that a reader opens later.
 * MakeRecord can be called repeatedly; its records share one node map but get their own reader and
 * transient data. MakeRecords collects the records of an iterable, and WriteProjects hands that
 * list to the library.
 */
#include "PythonProject.h"

#include "PythonDocument.h"
#include "PythonText.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace TandrelPython {
namespace {

using namespace Tessaly::CorvaneUtils;
using NativeTandrelXmlConfig::NativeCorvaneProject;
using NativeTandrelXmlConfig::NativeNodeMap;
using NativeTandrelXmlConfig::NativeTransientData;

std::uint16_t NodeId(py::handle key, py::handle value)
{
    // bool is a subclass of int, so True would pass as node id 1 if it were not refused here.
    // PyIndex_Check lets in other integer types that define __index__, but no float.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error("node_map: the node id of " + Repr(key) + " must be an int, not " + TypeName(value));
    }
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long id = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // Both ends count: 0 and 65535 pass, -1 and 65536 do not. A number too large for long long
    // shows up in overflow, so the cast below cannot cut off bits.
    if (overflow != 0 || id < 0 || id > std::numeric_limits<std::uint16_t>::max()) {
        throw py::value_error("node_map: the node id of " + Repr(key) + " is " + Repr(number) +
                              ", not an int from 0 to 65535");
    }
    return static_cast<std::uint16_t>(id);
}

} // namespace

// m_outputPath is made from m_output after the argument has been moved into it, which relies on
// m_output being declared first in the class.
PythonProject::PythonProject(py::object settings, DocumentKind kind, py::object output, py::object nodeMap,
                             py::object transient, bool matchGuids)
    : m_settings(std::move(settings)), m_kind(kind), m_output(std::move(output)), m_outputPath(PathText(m_output)),
      m_nodeMap(std::make_shared<NativeNodeMap>()), m_transient(std::move(transient)), m_matchGuids(matchGuids)
{
    TakeNodeMapAndTransient(nodeMap);
}

PythonProject::PythonProject(py::object settings, DocumentKind kind, py::object nodeMap, py::object transient,
                             bool matchGuids)
    : m_settings(std::move(settings)), m_kind(kind), m_output(py::none()), m_nodeMap(std::make_shared<NativeNodeMap>()),
      m_transient(std::move(transient)), m_matchGuids(matchGuids)
{
    TakeNodeMapAndTransient(nodeMap);
}

void PythonProject::TakeNodeMapAndTransient(const py::object& nodeMap)
{
    if (!nodeMap.is_none()) {
        const py::object mapping = py::module_::import("collections.abc").attr("Mapping");
        if (!py::isinstance(nodeMap, mapping)) {
            throw py::type_error("node_map must be a mapping from GUID text to node id, not " + TypeName(nodeMap));
        }
        for (const py::handle item : nodeMap.attr("items")()) {
            const py::tuple entry = py::reinterpret_borrow<py::tuple>(item);
            const py::handle key = entry[0];
            const py::handle value = entry[1];
            if (!PyUnicode_Check(key.ptr())) {
                throw py::type_error("node_map: the key " + Repr(key) + " is " + ArticleAndTypeName(key) +
                                     ", not a GUID text (str)");
            }
            const std::uint16_t id = NodeId(key, value);
            (*m_nodeMap)[ToWide(key)] = id;
            // NodeMap() gives back the checked plain int under the original key, not the object
            // the script passed as the value.
            m_nodeMapGiven[key] = py::int_(id);
        }
    }
    if (!m_transient.is_none()) {
        if (!py::isinstance<NativeTransientData>(m_transient)) {
            throw py::type_error("transient must be a tandrelxml.Transient or None, not " + TypeName(m_transient));
        }
        // The cast copies the data, so later changes to the script's Transient object do not reach
        // the records.
        m_transientData = m_transient.cast<NativeTransientData>();
    }
}

py::dict PythonProject::NodeMap() const
{
    PyObject* copy = PyDict_Copy(m_nodeMapGiven.ptr());
    if (copy == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::dict>(copy);
}

std::shared_ptr<NativeCorvaneProject> PythonProject::MakeRecord() const
{
    auto record = std::make_shared<NativeCorvaneProject>();
    record->XmlConfigPath = m_outputPath;
    // Shared: the core never changes a record.
    record->NodeMap = m_nodeMap;
    record->MatchGuids = m_matchGuids;
    // The reader is new for each record, but it reads the same m_settings: a path is opened
    // afresh, a file object goes on from where it stands.
    record->ProjectConfig = DocumentReader(m_settings, m_kind);
    if (m_transientData) {
        record->OptionalTransientData = std::make_shared<NativeTransientData>(*m_transientData);
    }
    return record;
}

NativeTandrelXmlConfig::NativeProjectList MakeRecords(py::iterable projects)
{
    NativeTandrelXmlConfig::NativeProjectList records;
    for (const py::handle item : projects) {
        if (!py::isinstance<PythonProject>(item)) {
            // records.size() is the index of the current item, since each accepted item adds one
            // record.
            throw py::type_error("projects[" + std::to_string(records.size()) + "] is " + ArticleAndTypeName(item) +
                                 ", not a tandrelxml.Project");
        }
        records.push_back(item.cast<const PythonProject&>().MakeRecord());
    }
    return records;
}

NativeTandrelXmlConfig::ConfigurationResult WriteProjects(py::iterable projects)
{
    return NativeTandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(MakeRecords(std::move(projects)));
}

} // namespace TandrelPython
