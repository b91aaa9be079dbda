#pragma once

// What the configuration and check targets make of their input: byte 0 picks
// steady or transient and the run's numbers, byte 1 which of the document's
// GUID texts the node map couples, the rest is the document as UTF-16 code
// units (little-endian pairs).

#include "support/TempFolder.h"
#include "support/TextReader.h"
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace FuzzInput {

using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeCorvaneProject;
using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap;
using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeTransientData;

// The document: the input after its two option bytes.
inline WideString DocumentText(const std::uint8_t* data, std::size_t size)
{
    WideString text((size - 2) / 2, WideChar());
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<WideChar>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
    }
    return text;
}

// The texts of the document's "GUID" value elements, as the reader would cut
// them (up to the closing quote), at most 64.
inline std::vector<WideString> GuidTexts(const WideString& text)
{
    static const WideString Marker = TANDREL_TEXT("GUID value=\"");
    std::vector<WideString> found;
    for (std::size_t at = text.find(Marker); at != WideString::npos && found.size() < 64;
         at = text.find(Marker, at + 1)) {
        const std::size_t start = at + Marker.size();
        const std::size_t end = text.find_first_of(TANDREL_TEXT("\"\n"), start);
        found.push_back(text.substr(start, end == WideString::npos ? WideString::npos : end - start));
    }
    return found;
}

// The one output file of the process's runs.
inline const std::filesystem::path& OutputPath()
{
    static const TestSupport::TempFolder folder;
    static const std::filesystem::path path = folder.Path("out.xml");
    return path;
}

// The time steps and durations a run may get: usual, tiny, huge, negative,
// zero and not finite.
inline const double Numbers[] = {0.01,
                                 0.0000001,
                                 3600.0,
                                 -2.5,
                                 1e300,
                                 0.0,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::infinity()};

// A project that reads `text` and writes to OutputPath().
inline std::shared_ptr<NativeCorvaneProject> Project(const WideString& text,
                                                     const std::shared_ptr<NativeNodeMap>& nodeMap,
                                                     const std::shared_ptr<NativeTransientData>& transient)
{
    auto project = std::make_shared<NativeCorvaneProject>();
    const std::filesystem::path& path = OutputPath();
    project->XmlConfigPath = WideString(path.native().begin(), path.native().end());
    project->NodeMap = nodeMap;
    project->ProjectConfig = std::make_shared<TestSupport::TextReader>(text);
    project->OptionalTransientData = transient;
    return project;
}

} // namespace FuzzInput
