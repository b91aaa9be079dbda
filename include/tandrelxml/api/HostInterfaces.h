#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Tessaly::CorvaneUtils {

// The host's description of a coupled project, for a native host. Every
// member is a read-only property; an empty function, pointer or optional is
// the host's null.

class IStreamReader {
public:
    // Fills up to `capacity` units of `buffer` and returns how many; sets
    // `ended` once no unit is left. It returns fewer than `capacity` units
    // only together with the end.
    using BlockReader = std::function<std::size_t(WideChar* buffer, std::size_t capacity, bool& ended)>;

    virtual ~IStreamReader() = default;
    // Read anew before every call: a host may hand out another callable.
    virtual std::function<bool()> EndOfStream() const = 0;
    virtual std::function<WideChar()> ReadNext() const = 0;
    // Optional, for a host that has its text in bulk: the library then takes
    // the text in blocks through this callable and does not call
    // EndOfStream or ReadNext. Empty (the default): unit by unit.
    virtual BlockReader ReadBlock() const { return {}; }
};

class ITransientData {
public:
    virtual ~ITransientData() = default;
    virtual double TimeStep() const = 0;
    virtual double Duration() const = 0;
};

// GUID text of a boundary condition -> network node id.
using NodeDictionary = std::map<WideString, std::uint16_t>;

class ICorvaneProject {
public:
    virtual ~ICorvaneProject() = default;
    virtual std::shared_ptr<IStreamReader> ProjectConfig() const = 0;
    virtual std::optional<WideString> XmlConfigPath() const = 0;
    virtual std::shared_ptr<const NodeDictionary> NodeMap() const = 0;
    // Empty for a steady-state project.
    virtual std::shared_ptr<ITransientData> OptionalTransientData() const = 0;
};

// Opt-in GUID matching for a project: a project object that also derives
// from this and says true has a node-map key that is the same GUID as
// exactly one boundary condition's GUID text, written otherwise (case,
// braces, hyphens), taken as that text; the check notes each one
// ("node-key-taken-as-guid"). Every other project's keys match code unit by
// code unit, as the host's own do.
class IGuidMatchingProject {
public:
    virtual ~IGuidMatchingProject() = default;
    virtual bool MatchGuids() const = 0;
};

// Optional, for a host that holds its node map in the library's own form
// already: a project object that also derives from this gives that map, and
// the library reads it as it is (never changing it) instead of converting
// NodeMap(), which it then does not call.
class INativeNodeMapProject {
public:
    virtual ~INativeNodeMapProject() = default;
    virtual std::shared_ptr<const NativeTandrelXmlConfig::NativeNodeMap> NativeNodeMap() const = 0;
};

using ProjectCollection = std::vector<std::shared_ptr<ICorvaneProject>>;

} // namespace Tessaly::CorvaneUtils
