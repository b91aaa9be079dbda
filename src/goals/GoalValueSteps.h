#pragma once

// The steps of the goal-values entry, for its own source and its tests.

#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Tessaly::CorvaneUtils::GoalValues {

// Goal parameter code -> GUID texts of the goals with that code, in the
// order of the "GoalInfo" list. A code is present only with a text.
using GoalGuidsByParameter = std::map<std::int32_t, std::vector<WideString>>;

// Excel parameter type code -> value of the first usable node of that type.
using ExcelParameterValues = std::map<std::int32_t, double>;

// The list `listName` inside the first `inner` node of the first `outer` node
// of `root`, read in place; none when any level is missing.
const CKivoProjectSettings::NodeList* FindNestedList(const CKivoProjectSettings& root, const WideChar* outer,
                                                     const WideChar* inner, const WideChar* listName);

// The same list as copies; false when any level is missing.
bool GetNestedChildren(const CKivoProjectSettings& root, const WideChar* outer, const WideChar* inner,
                       const WideChar* listName, std::vector<CKivoProjectSettings>& children);

// The goals under "ConvergenceOptions" / "GoalsInfo" / "GoalInfo", grouped by
// "Parameter"; none when a level is missing. A node without a convertible
// "Parameter" or without "GUID" is left out; GUID texts are kept as written.
GoalGuidsByParameter GetGoalGuidsByParameter(const CKivoProjectSettings& root);

// The usable "ExcelParameter" nodes (type and value both convert), the first
// of each type winning.
ExcelParameterValues GetExcelParameterValues(const std::vector<CKivoProjectSettings>& nodes);
ExcelParameterValues GetExcelParameterValues(const CKivoProjectSettings::NodeList& nodes);

// Every GUID text once, with the value of the lowest code it appears under:
// the value of the first of the code's preferred Excel parameter types that
// is present, whatever that value is; 0.0 when none is, or the code has no
// preferred types.
std::map<WideString, double> AssignInitialValues(const GoalGuidsByParameter& goals,
                                                 const ExcelParameterValues& excelValues);

// The Excel parameter type that gives a goal parameter code its initial
// value: the first of its preferred types present; none when no type is, or
// the code has none.
std::optional<std::int32_t> FindInitialValueSource(const ExcelParameterValues& excelValues, std::int32_t goalParameter);
// The preferred types of a goal parameter code, most preferred first (empty
// for a code without them).
const std::vector<std::int32_t>& PreferredExcelParameterTypes(std::int32_t goalParameter);

// The GUID a goal's text denotes: 32 hex digits, plain or hyphenated
// 8-4-4-4-12, optionally in curly braces; false for anything else, the empty
// text included.
bool TryParseGuid(WideStringView text, boost::uuids::uuid& guid);

// Empty unless the document has "AmbientParameter" / "ExcelParameterCollection"
// / "ExcelParameter"; with them, every goal.
std::map<WideString, double> CollectAmbientValues(const CKivoProjectSettings& root, const GoalGuidsByParameter& goals);

} // namespace Tessaly::CorvaneUtils::GoalValues
