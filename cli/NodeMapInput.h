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

// A node id left null, as `bcs --template` writes them: the caller names
// the key's boundary condition when it can read the document.
class NullNodeIdError : public ToolInputError {
public:
    NullNodeIdError(const std::string& subject, const std::string& message, std::string key)
        : ToolInputError(subject, message), m_key(std::move(key))
    {
    }
    const std::string& Key() const noexcept { return m_key; } // UTF-8
    // The document of the map's project, when the map came from a job.
    std::string SettingsPath;

private:
    std::string m_key;
};

// A node-map file's text as JSON: comments and a trailing comma are taken,
// so that a filled-in `bcs --template` reads as it is. Errors name `name`.
JsonValue ParseNodeMapText(const WideString& text, const std::string& name);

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
