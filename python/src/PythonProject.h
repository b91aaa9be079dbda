#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include "PythonDocument.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>

namespace TandrelPython {

namespace py = pybind11;

// One project as a script describes it, checked and converted when it is
// made, so that a bad node map stops a run before anything is written. The
// settings text is taken only when the run reaches the project.
class PythonProject {
public:
    // `settings` is a document of `kind` (KindOfDocument). TypeError or
    // ValueError for arguments the library cannot take.
    PythonProject(py::object settings, DocumentKind kind, py::object output, py::object nodeMap, py::object transient,
                  bool matchGuids = false);
    // A project for the check, which writes nothing: no output at all.
    PythonProject(py::object settings, DocumentKind kind, py::object nodeMap, py::object transient,
                  bool matchGuids = false);

    const py::object& Settings() const noexcept { return m_settings; }
    DocumentKind Kind() const noexcept { return m_kind; }
    const py::object& Output() const noexcept { return m_output; }
    // A new dict of the node map as given.
    py::dict NodeMap() const;
    const py::object& Transient() const noexcept { return m_transient; }
    // Opt-in GUID matching of the node map's keys (match_guids=True).
    bool MatchGuids() const noexcept { return m_matchGuids; }

    // A record for one run, with a fresh reader of the settings.
    std::shared_ptr<Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeCorvaneProject> MakeRecord() const;

private:
    void TakeNodeMapAndTransient(const py::object& nodeMap);

    py::object m_settings;
    DocumentKind m_kind;
    py::object m_output;
    WideString m_outputPath;
    py::dict m_nodeMapGiven;
    std::shared_ptr<Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap> m_nodeMap;
    py::object m_transient;
    std::optional<Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeTransientData> m_transientData;
    bool m_matchGuids = false;
};

// A record of each project of `projects` (an iterable of PythonProject), in
// order. TypeError, before anything is run, for an element that is no
// project.
Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeProjectList MakeRecords(py::iterable projects);

// The library's run over `projects` (as MakeRecords takes them), in order,
// stopping at the first that fails.
Tessaly::CorvaneUtils::NativeTandrelXmlConfig::ConfigurationResult WriteProjects(py::iterable projects);

} // namespace TandrelPython
