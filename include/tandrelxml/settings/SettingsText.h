#pragma once

#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>

#include <cstdint>

namespace Tessaly::CorvaneUtils::SettingsText {

// Text forms of numbers as the tree stores them: integers in plain decimal,
// doubles with 17 significant digits ("%.17g", "nan", "-inf"), exactly as
// boost::lexical_cast gives them in the classic locale, whatever the C and
// C++ locales of the process.
TANDREL_API WideString FromInteger(long long value);
TANDREL_API WideString FromUnsigned(unsigned long long value);
TANDREL_API WideString FromDouble(double value);

// Whole-text conversions that take exactly the texts boost::lexical_cast
// takes in the classic locale, whatever the locales of the process; false
// (and the value as it was) for any other text, also for one with a
// non-ASCII code unit.
TANDREL_API bool ToInt32(WideStringView text, std::int32_t& value);
TANDREL_API bool ToDouble(WideStringView text, double& value);
TANDREL_API bool ToInt32(const WideString& text, std::int32_t& value);
TANDREL_API bool ToDouble(const WideString& text, double& value);

} // namespace Tessaly::CorvaneUtils::SettingsText
