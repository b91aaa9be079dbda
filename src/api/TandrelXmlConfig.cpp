/*
 * Connects a C++ host's projects and settings text to the core. The writing and checking calls
 * share one shape: convert the whole collection, run the core over the list, drop the list, return
 * what the core made. Overloads without a callback pass an empty one to those that take it. Goal
 * values come back either under their raw texts or under parsed GUIDs, where two texts for one
 * GUID are an error.
 */
#include <tandrelxml/api/TandrelXmlConfig.h>

#include "api/GuidText.h"
#include "api/NetworkProjectsConverter.h"
#include "api/StringConversion.h"
#include <tandrelxml/goals/GoalInitialValues.h>

namespace Tessaly::CorvaneUtils {

namespace {

// Distinct map keys can denote one GUID, for instance the same digits with and without braces. The
// scan follows the map order the caller was using, so it meets the earlier text before the second
// one.
[[noreturn]] void ThrowDuplicateGuid(const std::map<WideString, double>& values, const WideString& second,
                                     const boost::uuids::uuid& guid)
{
    // Only on this path is the earlier text looked up again; every text
    // before the second one parsed already.
    for (const auto& entry : values) {
        if (ParseGuidText(ToManaged(entry.first)) == guid) {
            throw DuplicateGuidError("goal GUID texts " + QuotedGuidText(entry.first) + " and " +
                                     QuotedGuidText(second) + " denote the same GUID");
        }
    }
    // A [[noreturn]] function must not run off its end, so this throw also covers a scan without a
    // match.
    throw DuplicateGuidError("goal GUID text " + QuotedGuidText(second) + " denotes a GUID already present");
}

} // namespace

bool TandrelXmlConfig::WriteTandrelXmlConfigFiles(const ProjectCollection& networkProjects)
{
    // The bool drops the detail the result carries. A missing project, path or node map still
    // throws and does not come back as false.
    return WriteTandrelXmlConfigFilesWithResult(networkProjects).Succeeded();
}

NativeTandrelXmlConfig::ConfigurationResult
TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(const ProjectCollection& networkProjects)
{
    return WriteTandrelXmlConfigFilesWithResult(networkProjects, NativeTandrelXmlConfig::ProjectWrittenCallback());
}

NativeTandrelXmlConfig::ConfigurationResult
TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(const ProjectCollection& networkProjects,
                                                       const NativeTandrelXmlConfig::ProjectWrittenCallback& written)
{
    // Every project is converted, and so checked, before the first is written.
    auto list = NetworkProjectsConverter::ToNativeNetworkProjectMap(networkProjects);
    const NativeTandrelXmlConfig::ConfigurationResult result =
        NativeTandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(*list, written);
    // The records, and with them the host's stream readers, go before we return.
    list.reset();
    return result;
}

NativeTandrelXmlConfig::ConfigurationResult TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(
    const ProjectCollection& networkProjects, std::vector<Check::ProjectCheck>& checks, Check::CheckExtent extent)
{
    return WriteTandrelXmlConfigFilesWithResult(networkProjects, checks, extent,
                                                NativeTandrelXmlConfig::ProjectWrittenCallback());
}

NativeTandrelXmlConfig::ConfigurationResult TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(
    const ProjectCollection& networkProjects, std::vector<Check::ProjectCheck>& checks, Check::CheckExtent extent,
    const NativeTandrelXmlConfig::ProjectWrittenCallback& written)
{
    auto list = NetworkProjectsConverter::ToNativeNetworkProjectMap(networkProjects);
    const NativeTandrelXmlConfig::ConfigurationResult result =
        Check::WriteAndCheckProjects(*list, checks, extent, written);
    // If the core throws instead, unwinding releases the list.
    list.reset();
    return result;
}

std::vector<Check::ProjectCheck> TandrelXmlConfig::CheckProjects(const ProjectCollection& networkProjects,
                                                                 Check::CheckExtent extent)
{
    auto list = NetworkProjectsConverter::ToNativeNetworkProjectMap(networkProjects);
    std::vector<Check::ProjectCheck> checks = Check::CheckProjects(*list, extent);
    list.reset();
    return checks;
}

std::map<boost::uuids::uuid, double> TandrelXmlConfig::PopulateAmbientParameterValues(const WideString& xmlconfig)
{
    const std::map<WideString, double> values = CollectRawGoalValues(xmlconfig);
    std::map<boost::uuids::uuid, double> dictionary;
    for (const auto& [guidText, value] : values) {
        // Parsing sees the text only up to its first NUL, so keys that differ only after a NUL
        // count as duplicates.
        const WideString text = ToManaged(guidText);
        const boost::uuids::uuid guid = ParseGuidText(text);
        // emplace leaves an existing entry alone and reports false, so a second value does not
        // overwrite the first.
        if (!dictionary.emplace(guid, value).second) {
            ThrowDuplicateGuid(values, text, guid);
        }
    }
    return dictionary;
}

std::map<WideString, double> TandrelXmlConfig::CollectRawGoalValues(const WideString& xmlconfig)
{
    // The host's text already is the core's: no copy is needed to reach it.
    return NativeTandrelXmlConfig::CollectGoalInitialValues(xmlconfig);
}

} // namespace Tessaly::CorvaneUtils
