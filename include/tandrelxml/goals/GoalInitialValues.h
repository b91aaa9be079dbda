#pragma once

#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>

#include <map>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// The goal-values entry: every goal of the document's convergence options,
// keyed by its GUID text as the document holds it (code-unit order), with its
// initial value from the ambient Excel parameters.
TANDREL_API std::map<WideString, double> CollectGoalInitialValues(const WideString& text);

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
