#pragma once

#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <cstddef>
#include <iterator>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// Each status once, at its enum value: the stable id that the tool's JSON
// gives (and, in capitals with '_' for '-', the Python member's name), and
// the line that Describe gives. The C interface's codes are the enum values.
struct ProjectStatusEntry {
    ProjectStatus Status;
    const char* Id;
    const char* Description;
};

inline constexpr ProjectStatusEntry ProjectStatuses[] = {
    {ProjectStatus::Written, "written", "the configuration file was written"},
    {ProjectStatus::NoFeaturesBC, "no-features-bc", "the document has no \"Features_BC\" node"},
    {ProjectStatus::NoBCList, "no-bc-list", "the document's \"Features_BC\" node has no \"BC\" list"},
    {ProjectStatus::NoConvergenceOptions, "no-convergence-options",
     "the document of a transient run has no \"ConvergenceOptions\" node"},
    {ProjectStatus::PathHoldsNul, "path-holds-nul", "the output path holds a NUL code unit"},
    {ProjectStatus::CannotOpenOutput, "cannot-open-output", "the output file cannot be opened"},
    {ProjectStatus::OutputIncomplete, "output-incomplete", "the output file could not be written completely"},
};

namespace Detail {
constexpr bool EachAtItsValue()
{
    for (std::size_t i = 0; i < std::size(ProjectStatuses); ++i) {
        if (static_cast<std::size_t>(ProjectStatuses[i].Status) != i) {
            return false;
        }
    }
    return true;
}
} // namespace Detail
static_assert(Detail::EachAtItsValue(), "ProjectStatuses holds each status at its enum value");

// The entry of `status`; nullptr for a value outside the enum.
constexpr const ProjectStatusEntry* FindProjectStatus(ProjectStatus status) noexcept
{
    const auto index = static_cast<std::size_t>(status);
    return index < std::size(ProjectStatuses) ? &ProjectStatuses[index] : nullptr;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
