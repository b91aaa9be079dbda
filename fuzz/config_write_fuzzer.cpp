// Arbitrary text through the configuration entry, written to a file that must
// read back; the input as ProjectInput.h reads it.
#include "ProjectInput.h"
#include "platform/wmembuf.h"
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Tessaly::CorvaneUtils;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using namespace FuzzInput;

namespace {

// The writer encodes every code unit on its own in one to three bytes.
bool DecodeUnitByUnit(const std::string& bytes, WideString& text)
{
    text.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto next = [&bytes](std::size_t at) {
            return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80
                       ? static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) & 0x3F)
                       : 0x100u;
        };
        unsigned unit = 0;
        if (lead < 0x80) {
            unit = lead;
            i += 1;
        } else if ((lead & 0xE0) == 0xC0) {
            const unsigned b1 = next(i + 1);
            unit = ((lead & 0x1Fu) << 6) | b1;
            if (b1 > 0x3F || unit < 0x80) {
                return false;
            }
            i += 2;
        } else if ((lead & 0xF0) == 0xE0) {
            const unsigned b1 = next(i + 1);
            const unsigned b2 = next(i + 2);
            unit = ((lead & 0x0Fu) << 12) | (b1 << 6) | b2;
            if (b1 > 0x3F || b2 > 0x3F || unit < 0x800) {
                return false;
            }
            i += 3;
        } else {
            return false;
        }
        text.push_back(static_cast<WideChar>(unit));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A name other than "C", so every run shows the switch and the restore.
    std::setlocale(LC_NUMERIC, "C.utf8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const std::uint8_t chosen = data[1];
    const WideString text = DocumentText(data, size);

    auto nodeMap = std::make_shared<NativeNodeMap>();
    const std::vector<WideString> guids = GuidTexts(text);
    for (std::size_t i = 0; i < guids.size(); ++i) {
        if (chosen & (1u << (i % 8))) {
            nodeMap->emplace(guids[i], static_cast<unsigned short>(i * 4099));
        }
    }
    if (flags & 0x80) {
        nodeMap->emplace(WideString(), 1);
        nodeMap->emplace(TANDREL_TEXT("{00000000-0000-0000-0000-000000000000}"), 65535);
    }

    std::shared_ptr<NativeTransientData> transient;
    if (flags & 1) {
        transient = std::make_shared<NativeTransientData>(
            NativeTransientData{Numbers[(flags >> 1) & 7], Numbers[(flags >> 4) & 7]});
    }
    const auto project = Project(text, nodeMap, transient);
    const std::filesystem::path& path = OutputPath();

    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    const std::string localeBefore = std::setlocale(LC_NUMERIC, nullptr);
    ConfigurationResult result;
    try {
        result = WriteTandrelXmlConfigFilesWithResult({project});
    } catch (const CKivoReadLimitError&) {
        // A document beyond the reader's limits is refused before any output.
        if (std::filesystem::exists(path)) {
            std::abort();
        }
        result.Status = ProjectStatus::NoFeaturesBC;
    }
    if (localeBefore != std::setlocale(LC_NUMERIC, nullptr)) {
        std::abort();
    }
    if (!result.Succeeded()) {
        if (result.ProjectsWritten != 0 || std::filesystem::exists(path)) {
            std::abort();
        }
        return 0;
    }
    if (result.ProjectsWritten != 1) {
        std::abort();
    }

    const std::string bytes = TestSupport::ReadFileBytes(path);
    WideString written;
    if (!DecodeUnitByUnit(bytes, written)) {
        std::abort();
    }
    wmembuf buffer(written.data(), written.data() + written.size());
    WideIStream stream(&buffer);
    // Names and values that hold quotes or markers do not keep their
    // structure through the format (a marker inside a name gives another
    // index when read back), so an equal tree is not required: the read must
    // end normally or be refused by the reader's limits.
    CKivoProjectSettings readBack;
    try {
        readBack.Read(stream);
    } catch (const CKivoReadLimitError&) {
    }
    return 0;
}
