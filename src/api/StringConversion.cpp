/*
 * Copies texts whole into the core, but only up to a NUL back out.
 */
#include "api/StringConversion.h"

namespace Tessaly::CorvaneUtils {

WideString ToNativeWString(const WideString& string)
{
    return WideString(string.data(), string.size());
}

WideString ToManaged(const WideString& native)
{
    return WideString(native.c_str());
}

} // namespace Tessaly::CorvaneUtils
