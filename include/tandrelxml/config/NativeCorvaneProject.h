#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Tessaly::CorvaneUtils {

// Where a project's settings text comes from, one UTF-16 code unit at a time.
class INativeStreamReader {
public:
    virtual ~INativeStreamReader() = default;
    virtual bool EndOfStream() const = 0;
    // Called only after EndOfStream returned false.
    virtual WideChar ReadNext() const = 0;

    // Up to `capacity` units by the same calls in the same order: EndOfStream
    // before every ReadNext, and once more when it reports the end (then
    // `ended` becomes true). A source whose calls are costly to cross to
    // (a managed host) runs this loop on its own side.
    virtual std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const
    {
        std::size_t count = 0;
        while (count < capacity) {
            if (EndOfStream()) {
                ended = true;
                return count;
            }
            buffer[count++] = ReadNext();
        }
        return count;
    }
};

namespace NativeTandrelXmlConfig {

struct NativeTransientData {
    double TimeStep = 0.0;
    double Duration = 0.0;
};

using NativeNodeMap = std::unordered_map<WideString, unsigned short>;

struct NativeCorvaneProject {
    WideString XmlConfigPath;
    std::shared_ptr<NativeNodeMap> NodeMap;
    std::shared_ptr<INativeStreamReader> ProjectConfig;
    std::shared_ptr<NativeTransientData> OptionalTransientData;
    // Opt-in: a key that is the same GUID as exactly one boundary condition's
    // GUID text, written otherwise (case, braces, hyphens), is taken as that
    // text. Off, keys match code unit by code unit, as the host's do.
    bool MatchGuids = false;
};

using NativeProjectList = std::vector<std::shared_ptr<NativeCorvaneProject>>;

} // namespace NativeTandrelXmlConfig
} // namespace Tessaly::CorvaneUtils
