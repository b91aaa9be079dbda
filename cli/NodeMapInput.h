#pragma once

#include "JsonInput.h"
#include <tandrelxml/api/HostInterfaces.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
    void AddObject(const JsonValue& object, const std::string& origin);

    const Tessaly::CorvaneUtils::NodeDictionary& Map() const noexcept { return m_map; }
    // The map, moved out; the builder is empty afterwards.
    Tessaly::CorvaneUtils::NodeDictionary TakeMap() noexcept
    {
        m_keyOrigins.clear();
        return std::move(m_map);
    }

private:
    void Add(WideString key, std::uint16_t id, const std::string& origin);

    Tessaly::CorvaneUtils::NodeDictionary m_map;
    // Where each key came from, for the message about one given twice: the
    // sources in order, and per key (a view of the map's own, which stays
    // put) the index of its source.
    std::vector<std::string> m_origins;
    std::unordered_map<WideStringView, std::uint32_t> m_keyOrigins;
};

} // namespace TandrelTool
