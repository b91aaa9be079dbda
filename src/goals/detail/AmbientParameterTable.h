#pragma once

#include "goals/detail/GoalGuidsByParameter.h"
#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// Goal parameter code -> Excel parameter type codes that supply its initial
// value, most preferred first. The two columns are different code spaces.
using AmbientParameterCandidates = std::map<std::int32_t, std::vector<std::int32_t>>;

// Excel parameter type code -> value of the first usable node of that type.
using ExcelParameterValues = std::map<std::int32_t, double>;

// The fixed table, built on the first call; every call returns that object.
const AmbientParameterCandidates& AmbientParameterTable();

// The usable "ExcelParameter" nodes (type and value both convert), the first
// of each type winning.
ExcelParameterValues GetExcelParameterValues(const std::vector<CKivoProjectSettings>& nodes);

// The value of the first candidate present, whatever that value is; 0.0 when
// no candidate is present or the code has no entry.
double FindInitialValue(const ExcelParameterValues& excelValues, std::int32_t goalParameter);

// Every GUID text once, with the value of the lowest code it appears under.
std::map<WideString, double> AssignInitialValues(const GoalGuidsByParameter& goals,
                                                 const ExcelParameterValues& excelValues);

// Empty unless the document has "AmbientParameter" / "ExcelParameterCollection"
// / "ExcelParameter"; with them, every goal.
std::map<WideString, double> CollectAmbientValues(const CKivoProjectSettings& root, const GoalGuidsByParameter& goals);

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
