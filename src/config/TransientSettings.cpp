#include "config/ConfigurationSteps.h"
#include "settings/DocumentNames.h"

#include <utility>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

ProjectStatus SetMaxPhysTime(CKivoProjectSettings& settings, const NativeTransientData& transientData)
{
    const auto list = settings.Children().find(CKivoString(DocumentNames::ConvergenceOptions));
    if (list == settings.Children().end() || list->second.empty()) {
        return ProjectStatus::NoConvergenceOptions;
    }
    // Element 0 moves out, gains the two entries and moves back whole; when
    // that fails it is put back all the same, so nothing of it is lost.
    CKivoProjectSettings options;
    settings.TakeChild(DocumentNames::ConvergenceOptions, options);
    try {
        options.SetValue(DocumentNames::UseMaxPhysTime, 1);
        options.SetValue(DocumentNames::MaxPhysTime, transientData.Duration);
    } catch (...) {
        settings.SetChild(DocumentNames::ConvergenceOptions, std::move(options));
        throw;
    }
    settings.SetChild(DocumentNames::ConvergenceOptions, std::move(options));
    return ProjectStatus::Written;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
