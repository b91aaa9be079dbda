#pragma once

#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// Goal parameter code -> GUID texts of the goals with that code, in the
// order of the "GoalInfo" list. A code is present only with a text.
using GoalGuidsByParameter = std::map<std::int32_t, std::vector<WideString>>;

// The goals under "ConvergenceOptions" / "GoalsInfo" / "GoalInfo"; none when
// a level is missing.
GoalGuidsByParameter GetGoalGuidsByParameter(const CKivoProjectSettings& root);

// Groups the "GoalInfo" nodes by "Parameter"; a node without a convertible
// "Parameter" or without "GUID" is left out. GUID texts are kept as written.
GoalGuidsByParameter GroupGoalGuids(const std::vector<CKivoProjectSettings>& goalNodes);

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
