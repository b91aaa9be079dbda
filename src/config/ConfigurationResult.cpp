#include <tandrelxml/config/NativeTandrelXmlConfig.h>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

const char* Describe(ProjectStatus status) noexcept
{
    switch (status) {
    case ProjectStatus::Written:
        return "the configuration file was written";
    case ProjectStatus::NoFeaturesBC:
        return "the document has no \"Features_BC\" node";
    case ProjectStatus::NoBCList:
        return "the document's \"Features_BC\" node has no \"BC\" list";
    case ProjectStatus::NoConvergenceOptions:
        return "the document of a transient run has no \"ConvergenceOptions\" node";
    case ProjectStatus::PathHoldsNul:
        return "the output path holds a NUL code unit";
    case ProjectStatus::CannotOpenOutput:
        return "the output file cannot be opened";
    case ProjectStatus::OutputIncomplete:
        return "the output file could not be written completely";
    }
    return "unknown project status";
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
