/*
 * Copies the host's projects into the records the core works on. The list conversion makes one
 * record per project, and each record takes its path, node map, stream reader and transient data
 * through the host's interfaces. The first missing object throws, so no partial list reaches the
 * caller. Two optional interfaces, found by dynamic_cast, let a project share a ready native node
 * map or ask for GUID matching.
 */
#include "api/NetworkProjectsConverter.h"

#include "api/StringConversion.h"
#include "api/WrappedStreamReader.h"
#include <tandrelxml/api/Errors.h>

#include <optional>
#include <string>

namespace Tessaly::CorvaneUtils::NetworkProjectsConverter {

using NativeTandrelXmlConfig::NativeCorvaneProject;
using NativeTandrelXmlConfig::NativeNodeMap;
using NativeTandrelXmlConfig::NativeProjectList;
using NativeTandrelXmlConfig::NativeTransientData;

std::shared_ptr<NativeProjectList> ToNativeNetworkProjectMap(const ProjectCollection& networkProjects)
{
    auto list = std::make_shared<NativeProjectList>();
    list->reserve(networkProjects.size());
    for (const std::shared_ptr<ICorvaneProject>& project : networkProjects) {
        // The list's size is the number of projects already converted, so the position counts from
        // one: a null third project of five is reported as "project 3 of 5".
        if (!project) {
            throw MissingObjectError("project " + std::to_string(list->size() + 1) + " of " +
                                     std::to_string(networkProjects.size()) + " in the collection is missing");
        }
        list->push_back(CreateNativeCorvaneProject(project));
    }
    return list;
}

std::shared_ptr<NativeCorvaneProject> CreateNativeCorvaneProject(const std::shared_ptr<ICorvaneProject>& corvaneProject)
{
    // The list conversion refuses a null project itself, so this check serves direct callers.
    if (!corvaneProject) {
        throw MissingObjectError("a project of the collection is missing");
    }
    auto record = std::make_shared<NativeCorvaneProject>();

    const std::optional<WideString> path = corvaneProject->XmlConfigPath();
    // Only an absent path is refused here; an empty one is passed on.
    if (!path) {
        throw MissingObjectError("ICorvaneProject::XmlConfigPath is missing: every project needs the path of its "
                                 "configuration file");
    }
    record->XmlConfigPath = ToNativeWString(*path);
    // A ready native map is shared, not copied, and the project's NodeMap() is then not called at
    // all.
    if (const auto* native = dynamic_cast<const INativeNodeMapProject*>(corvaneProject.get())) {
        // The pipeline and the check only read a project's node map.
        record->NodeMap = std::const_pointer_cast<NativeNodeMap>(native->NativeNodeMap());
        if (!record->NodeMap) {
            throw MissingObjectError("INativeNodeMapProject::NativeNodeMap is missing: a project without coupled "
                                     "boundary conditions has an empty one");
        }
    } else {
        record->NodeMap = ToNativeProjectNodeMap(corvaneProject->NodeMap());
    }
    record->ProjectConfig = std::make_shared<WrappedStreamReader>(corvaneProject->ProjectConfig());
    record->OptionalTransientData = ToNativeTransientData(corvaneProject->OptionalTransientData());
    // A project without this interface is no error: its record gets MatchGuids false.
    const auto* matching = dynamic_cast<const IGuidMatchingProject*>(corvaneProject.get());
    record->MatchGuids = matching != nullptr && matching->MatchGuids();
    return record;
}

std::shared_ptr<NativeNodeMap> ToNativeProjectNodeMap(const std::shared_ptr<const NodeDictionary>& nodeMap)
{
    if (!nodeMap) {
        throw MissingObjectError("ICorvaneProject::NodeMap is missing: a project without coupled boundary "
                                 "conditions has an empty one");
    }
    auto native = std::make_shared<NativeNodeMap>();
    native->reserve(nodeMap->size());
    for (const auto& [guidText, nodeId] : *nodeMap) {
        (*native)[ToNativeWString(guidText)] = nodeId;
    }
    return native;
}

std::shared_ptr<NativeTransientData> ToNativeTransientData(const std::shared_ptr<ITransientData>& transientData)
{
    if (!transientData) {
        return {};
    }
    auto native = std::make_shared<NativeTransientData>();
    native->TimeStep = transientData->TimeStep();
    native->Duration = transientData->Duration();
    return native;
}

} // namespace Tessaly::CorvaneUtils::NetworkProjectsConverter
