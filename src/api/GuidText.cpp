#include "api/GuidText.h"
#include "goals/GoalValueSteps.h"

#include <tandrelxml/api/Errors.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>

namespace Tessaly::CorvaneUtils {

namespace {

[[noreturn]] void ThrowNoGuid(const WideString& text)
{
    throw GuidFormatError("goal GUID text \"" + DescribeText(text) + "\" is no GUID");
}

} // namespace

boost::uuids::uuid ParseGuidText(const WideString& text)
{
    boost::uuids::uuid guid{};
    if (!GoalValues::TryParseGuid(text, guid)) {
        ThrowNoGuid(text);
    }
    return guid;
}

std::string DescribeText(const WideString& text)
{
    constexpr std::size_t MaxUnits = 80;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < MaxUnits; ++i) {
        const auto unit = static_cast<unsigned>(text[i]);
        if (unit >= 0x20 && unit < 0x7F) {
            out.push_back(static_cast<char>(unit));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            out += escaped;
        }
    }
    if (text.size() > MaxUnits) {
        out += "...";
    }
    return out;
}

} // namespace Tessaly::CorvaneUtils
