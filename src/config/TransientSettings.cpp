#include "config/ConfigurationSteps.h"

#include <utility>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

constexpr const WideChar* ConvergenceOptionsName = TANDREL_TEXT("ConvergenceOptions");
constexpr const WideChar* UseMaxPhysTimeName = TANDREL_TEXT("UseMaxPhysTime");
constexpr const WideChar* MaxPhysTimeName = TANDREL_TEXT("MaxPhysTime");

} // namespace

ProjectStatus SetMaxPhysTime(CKivoProjectSettings& settings, const NativeTransientData& transientData)
{
    const auto list = settings.Children().find(CKivoString(ConvergenceOptionsName));
    if (list == settings.Children().end() || list->second.empty()) {
        return ProjectStatus::NoConvergenceOptions;
    }
    // Element 0 moves out, gains the two entries and moves back whole; when
    // that fails it is put back all the same, so nothing of it is lost.
    CKivoProjectSettings options;
    settings.TakeChild(ConvergenceOptionsName, options);
    try {
        options.SetValue(UseMaxPhysTimeName, 1);
        options.SetValue(MaxPhysTimeName, transientData.Duration);
    } catch (...) {
        settings.SetChild(ConvergenceOptionsName, std::move(options));
        throw;
    }
    settings.SetChild(ConvergenceOptionsName, std::move(options));
    return ProjectStatus::Written;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
