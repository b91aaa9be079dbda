#pragma once

// Paths of elements as findings give them: "Features_BC[0]/BC[3]".

#include <tandrelxml/platform/WideString.h>

namespace Tessaly::CorvaneUtils::Check::Detail {

// "name[index]" as a path step.
void AppendStep(WideString& path, WideStringView name, long long index);
WideString JoinPath(WideStringView path, WideStringView name);

} // namespace Tessaly::CorvaneUtils::Check::Detail
