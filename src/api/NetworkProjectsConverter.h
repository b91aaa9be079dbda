#pragma once

#include <tandrelxml/api/HostInterfaces.h>
#include <tandrelxml/config/NativeCorvaneProject.h>

#include <memory>

// The host's project objects to the core's records. Each property is read
// once, in a fixed order; the host's stream reader is only wrapped here, not
// called. A missing project, path or node map throws MissingObjectError.
namespace Tessaly::CorvaneUtils::NetworkProjectsConverter {

// Despite its name, a list: one record per project, in the collection's
// order, which is the order the native entry processes them in. The name is
// the one the host's side knows the step by.
std::shared_ptr<NativeTandrelXmlConfig::NativeProjectList>
ToNativeNetworkProjectMap(const ProjectCollection& networkProjects);

// Reads XmlConfigPath, NodeMap, ProjectConfig, OptionalTransientData.
std::shared_ptr<NativeTandrelXmlConfig::NativeCorvaneProject>
CreateNativeCorvaneProject(const std::shared_ptr<ICorvaneProject>& corvaneProject);

// A new map, also for an empty dictionary.
std::shared_ptr<NativeTandrelXmlConfig::NativeNodeMap>
ToNativeProjectNodeMap(const std::shared_ptr<const NodeDictionary>& nodeMap);

// Empty for a steady-state project; otherwise TimeStep, then Duration.
std::shared_ptr<NativeTandrelXmlConfig::NativeTransientData>
ToNativeTransientData(const std::shared_ptr<ITransientData>& transientData);

} // namespace Tessaly::CorvaneUtils::NetworkProjectsConverter
