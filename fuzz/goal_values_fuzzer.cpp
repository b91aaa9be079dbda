// Arbitrary bytes, read as UTF-16 code units (little-endian pairs), through
// the goal-values entry and the GUID conversion on top of it.
#include <tandrelxml/api/TandrelXmlConfig.h>
#include <tandrelxml/goals/GoalInitialValues.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tessaly::CorvaneUtils;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WideString text(size / 2, WideChar());
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<WideChar>(data[2 * i] | (data[2 * i + 1] << 8));
    }

    std::map<WideString, double> raw;
    try {
        raw = NativeTandrelXmlConfig::CollectGoalInitialValues(text);
    } catch (const CKivoReadLimitError&) {
        return 0; // a document beyond the reader's limits is refused
    }

    // The GUID conversion keeps every goal or refuses the whole document.
    try {
        if (TandrelXmlConfig::PopulateAmbientParameterValues(text).size() != raw.size()) {
            std::abort();
        }
    } catch (const GuidFormatError&) {
        if (raw.empty()) {
            std::abort();
        }
    } catch (const DuplicateGuidError&) {
        if (raw.size() < 2) {
            std::abort();
        }
    }
    return 0;
}
