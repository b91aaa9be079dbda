#pragma once

// What the rule table says of each rule beyond the public lookups.

#include <tandrelxml/check/ProjectCheck.h>

namespace Tessaly::CorvaneUtils::Check::Detail {

// The severity each rule reports with (DuplicateBCGuid: its warning form).
CheckSeverity SeverityOf(CheckRule rule) noexcept;

} // namespace Tessaly::CorvaneUtils::Check::Detail
