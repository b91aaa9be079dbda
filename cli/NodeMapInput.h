#pragma once

#include <tandrelxml/api/HostInterfaces.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>

namespace TandrelTool {

// Builds one project's node map (GUID text -> network node id) from
// `--node GUID=ID` options and node-map JSON objects. The GUID text is kept
// exactly as given, since the library matches it code unit by code unit. A
// key given twice, in one source or across sources, is an error naming it.
class NodeMapBuilder {
public:
    // One `--node` value, "GUID=ID" (split at the last "=").
    void AddOption(std::string_view option);
    // A JSON object from GUID text to an integer 0..65535; `origin` names the
    // file (and the place in it) in messages.
    void AddObject(const nlohmann::json& object, const std::string& origin);

    const Tessaly::CorvaneUtils::NodeDictionary& Map() const noexcept { return m_map; }

private:
    void Add(WideString key, std::uint16_t id, const std::string& origin);

    Tessaly::CorvaneUtils::NodeDictionary m_map;
    std::map<WideString, std::string> m_origins;
};

} // namespace TandrelTool
