#include "PythonProject.h"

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

// Characters asked of a file object per read() on the unit-by-unit road
// (the run itself asks for whole blocks).
constexpr std::size_t UnitRoadChars = 8192;

// The text of a str, or of a text file object read with read(n), handed to
// the run in blocks as it asks for them. Whatever the file object raises
// passes through the run unchanged.
class PythonTextReader final : public INativeStreamReader {
public:
    static std::shared_ptr<PythonTextReader> OfText(py::object text)
    {
        return std::make_shared<PythonTextReader>(std::move(text), py::none());
    }
    static std::shared_ptr<PythonTextReader> OfFile(py::object file)
    {
        return std::make_shared<PythonTextReader>(py::str(), std::move(file));
    }

    PythonTextReader(py::object chunk, py::object file) : m_chunk(std::move(chunk)), m_file(std::move(file)) {}

    bool EndOfStream() const override { return !Available(UnitRoadChars); }

    WideChar ReadNext() const override
    {
        WideChar unit = 0;
        bool ended = false;
        ReadBlock(&unit, 1, ended);
        return unit;
    }

    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        std::size_t count = 0;
        while (count < capacity) {
            if (!Available(capacity - count)) {
                ended = true;
                break;
            }
            count += CopyUnits(m_chunk, m_position, buffer + count, capacity - count, m_pendingLow);
        }
        return count;
    }

private:
    // True when a unit is waiting; reads the next chunk of a file object
    // (up to `wanted` characters) when the current one is used up.
    bool Available(std::size_t wanted) const
    {
        while (m_pendingLow == 0 && m_position >= PyUnicode_GET_LENGTH(m_chunk.ptr())) {
            if (m_file.is_none()) {
                return false;
            }
            py::object chunk = m_file.attr("read")(wanted);
            if (!PyUnicode_Check(chunk.ptr())) {
                throw py::type_error("the settings file object's read() returned " + TypeName(chunk) +
                                     ", not str: open the file in text mode");
            }
            if (PyUnicode_GET_LENGTH(chunk.ptr()) == 0) {
                // Its end: the file object is not asked again.
                m_file = py::none();
            }
            m_chunk = std::move(chunk);
            m_position = 0;
        }
        return true;
    }

    mutable py::object m_chunk;
    mutable Py_ssize_t m_position = 0;
    mutable WideChar m_pendingLow = 0;
    mutable py::object m_file;
};

// The text of a settings file, read and decoded as the tool does when the
// run first asks for it.
class TextFileReader final : public INativeStreamReader {
public:
    explicit TextFileReader(py::object path) : m_path(std::move(path)) {}

    bool EndOfStream() const override
    {
        Load();
        return m_position == m_text.size();
    }

    WideChar ReadNext() const override
    {
        Load();
        return m_text.at(m_position++);
    }

    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        Load();
        const std::size_t count = std::min(capacity, m_text.size() - m_position);
        std::copy_n(m_text.data() + m_position, count, buffer);
        m_position += count;
        if (count < capacity) {
            ended = true;
            // The run holds its own copy from here on.
            WideString().swap(m_text);
            m_position = 0;
        }
        return count;
    }

private:
    void Load() const
    {
        if (!m_loaded) {
            m_text = ReadTextFile(m_path);
            m_loaded = true;
        }
    }

    py::object m_path;
    mutable bool m_loaded = false;
    mutable WideString m_text;
    mutable std::size_t m_position = 0;
};

PythonProject::SettingsKind KindOfSettings(const py::object& settings)
{
    if (PyUnicode_Check(settings.ptr())) {
        return PythonProject::SettingsKind::Text;
    }
    const py::module_ os = py::module_::import("os");
    if (py::isinstance(settings, os.attr("PathLike"))) {
        return PythonProject::SettingsKind::Path;
    }
    if (py::hasattr(settings, "read")) {
        const py::module_ io = py::module_::import("io");
        if (py::isinstance(settings, io.attr("RawIOBase")) || py::isinstance(settings, io.attr("BufferedIOBase"))) {
            throw py::type_error("settings is a binary file object (" + TypeName(settings) +
                                 "): open the file in text mode");
        }
        return PythonProject::SettingsKind::File;
    }
    throw py::type_error("settings must be the document's text (str), a path (os.PathLike) or a text file "
                         "object, not " +
                         TypeName(settings));
}

std::uint16_t NodeId(py::handle key, py::handle value)
{
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error("node_map: the node id of " + Repr(key) + " must be an int, not " + TypeName(value));
    }
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long id = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || id < 0 || id > std::numeric_limits<std::uint16_t>::max()) {
        throw py::value_error("node_map: the node id of " + Repr(key) + " is " + Repr(number) +
                              ", not an int from 0 to 65535");
    }
    return static_cast<std::uint16_t>(id);
}

} // namespace

PythonProject::PythonProject(py::object settings, py::object output, py::object nodeMap, py::object transient)
    : m_settings(std::move(settings)), m_kind(KindOfSettings(m_settings)), m_output(std::move(output)),
      m_outputPath(PathText(m_output)), m_nodeMap(std::make_shared<NativeNodeMap>()), m_transient(std::move(transient))
{
    TakeNodeMapAndTransient(nodeMap);
}

PythonProject::PythonProject(py::object settings, py::object nodeMap, py::object transient)
    : m_settings(std::move(settings)), m_kind(KindOfSettings(m_settings)), m_output(py::none()),
      m_nodeMap(std::make_shared<NativeNodeMap>()), m_transient(std::move(transient))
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
                throw py::type_error("node_map: the key " + Repr(key) + " is a " + TypeName(key) +
                                     ", not a GUID text (str)");
            }
            const std::uint16_t id = NodeId(key, value);
            (*m_nodeMap)[ToWide(key)] = id;
            m_nodeMapGiven[key] = py::int_(id);
        }
    }
    if (!m_transient.is_none()) {
        if (!py::isinstance<NativeTransientData>(m_transient)) {
            throw py::type_error("transient must be a tandrelxml.Transient or None, not " + TypeName(m_transient));
        }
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
    switch (m_kind) {
    case SettingsKind::Text:
        record->ProjectConfig = PythonTextReader::OfText(m_settings);
        break;
    case SettingsKind::Path:
        record->ProjectConfig = std::make_shared<TextFileReader>(m_settings);
        break;
    case SettingsKind::File:
        record->ProjectConfig = PythonTextReader::OfFile(m_settings);
        break;
    }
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
            throw py::type_error("projects[" + std::to_string(records.size()) + "] is a " + TypeName(item) +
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
