#pragma once

#include <tandrelxml/platform/WideString.h>

namespace Tessaly::CorvaneUtils {

// The host's text to the core's: every code unit as it is, NUL and unpaired
// surrogates included.
WideString ToNativeWString(const WideString& string);

// The core's text to the host's: the text before the first NUL code unit, as
// a NUL-terminated string would give it.
WideString ToManaged(const WideString& native);

} // namespace Tessaly::CorvaneUtils
