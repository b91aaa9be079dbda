#pragma once

#include <tandrelxml/platform/WideString.h>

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
    virtual ~IStreamReader() = default;
    // Read anew before every call: a host may hand out another callable.
    virtual std::function<bool()> EndOfStream() const = 0;
    virtual std::function<WideChar()> ReadNext() const = 0;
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

using ProjectCollection = std::vector<std::shared_ptr<ICorvaneProject>>;

} // namespace Tessaly::CorvaneUtils
