#pragma once

#include "JsonInput.h"
#include <tandrelxml/config/NativeCorvaneProject.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TandrelTool {

using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap;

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

// Builds one project's node map (GUID text -> network node id) from
// `--node GUID=ID` options, node-map files and node-map JSON objects, in the
// form the write looks keys up in. The GUID text is kept exactly as given,
// since the library matches it code unit by code unit. A key given twice, in
// one source or across sources, is an error naming it.
class NodeMapBuilder {
public:
    // One `--node` value, "GUID=ID" (split at the last "=").
    void AddOption(std::string_view option);
    // A node-map file's text: JSON with comments and a trailing comma taken,
    // so that a filled-in `bcs --template` reads as it is. It is read
    // straight into the map; the errors are those of AddObject on the text's
    // JSON, named by `name`.
    void AddText(const WideString& text, const std::string& name);
    // A node-map file (or standard input) read as AddText reads its decoded
    // text, with the same messages; a regular file of plain UTF-8 is parsed
    // from its bytes, with no decoding and encoding back.
    void AddFile(const std::string& path, const std::string& name, bool fromStandardInput = false);
    // A JSON object from GUID text to an integer 0..65535; `origin` names the
    // file (and the place in it) in messages.
    void AddObject(const JsonValue& object, const std::string& origin);

    const NativeNodeMap& Map() const noexcept { return m_map; }
    // The map, moved out; the builder is empty afterwards.
    std::shared_ptr<const NativeNodeMap> TakeMap();

private:
    void AddJson(const std::string& json, const std::string& name);
    void Add(WideString key, std::uint16_t id, const std::string& origin);
    std::uint32_t OriginIndex(const std::string& origin);

    NativeNodeMap m_map;
    // Where each key came from, for the message about one given twice: the
    // sources in order, and per key (a view of the map's own, which stays
    // put) the index of its source. A file's keys read into an empty map are
    // not listed: a key not listed is from m_bulkOrigin.
    std::vector<std::string> m_origins;
    std::unordered_map<WideStringView, std::uint32_t> m_keyOrigins;
    std::uint32_t m_bulkOrigin = 0;
};

} // namespace TandrelTool
