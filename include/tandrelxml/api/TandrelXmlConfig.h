#pragma once

#include <tandrelxml/api/Errors.h>
#include <tandrelxml/api/HostInterfaces.h>
#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/platform/Export.h>

#include <boost/uuid/uuid.hpp>

#include <map>
#include <vector>

namespace Tessaly::CorvaneUtils {

// The library's public entry points for a host.
class TANDREL_API TandrelXmlConfig {
public:
    TandrelXmlConfig() = default;

    // Converts every project first, then writes one configuration file per
    // project in order and stops at the first that fails. Throws
    // MissingObjectError for a missing project, path or node map (before any
    // file is written) or a missing stream reader (when its project is
    // reached), and NativeTandrelXmlConfig::InvalidProjectError for a block
    // reader that breaks its contract; whatever the host's callables throw
    // passes out unchanged.
    static bool WriteTandrelXmlConfigFiles(const ProjectCollection& networkProjects);

    // The same run, telling which project failed and why.
    static NativeTandrelXmlConfig::ConfigurationResult
    WriteTandrelXmlConfigFilesWithResult(const ProjectCollection& networkProjects);

    // The same run, with each project checked on the way from the same read
    // (`checks` gets one entry per project reached); the files are the same.
    static NativeTandrelXmlConfig::ConfigurationResult
    WriteTandrelXmlConfigFilesWithResult(const ProjectCollection& networkProjects,
                                         std::vector<Check::ProjectCheck>& checks,
                                         Check::CheckExtent extent = Check::CheckExtent::FindingsAndPlan);

    // The two runs above, telling `written` of each project once its file
    // is complete, before the next project's text is asked for.
    static NativeTandrelXmlConfig::ConfigurationResult
    WriteTandrelXmlConfigFilesWithResult(const ProjectCollection& networkProjects,
                                         const NativeTandrelXmlConfig::ProjectWrittenCallback& written);
    static NativeTandrelXmlConfig::ConfigurationResult
    WriteTandrelXmlConfigFilesWithResult(const ProjectCollection& networkProjects,
                                         std::vector<Check::ProjectCheck>& checks, Check::CheckExtent extent,
                                         const NativeTandrelXmlConfig::ProjectWrittenCallback& written);

    // What a write of these projects will do and what will go wrong in it,
    // without writing anything: findings and a plan per project (FindingsOnly:
    // the boundary conditions left out of the plan). Throws as the write does.
    static std::vector<Check::ProjectCheck>
    CheckProjects(const ProjectCollection& networkProjects,
                  Check::CheckExtent extent = Check::CheckExtent::FindingsAndPlan);

    // Goal GUID -> initial value. Throws GuidFormatError for a text that is
    // no GUID and DuplicateGuidError for two texts of the same GUID.
    static std::map<boost::uuids::uuid, double> PopulateAmbientParameterValues(const WideString& xmlconfig);

    // Goal GUID text, as the document holds it -> initial value.
    static std::map<WideString, double> CollectRawGoalValues(const WideString& xmlconfig);
};

} // namespace Tessaly::CorvaneUtils
