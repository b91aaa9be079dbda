/*
 * Builds the slash-separated paths that tell where a finding lies, either by extending a path in
 * place with an indexed step or by joining a plain name to a copy.
 */
#include "check/FindingPath.h"

namespace Tessaly::CorvaneUtils::Check::Detail {

// With "Features_BC[0]", "BC" and 3 the path becomes "Features_BC[0]/BC[3]"; an empty path gets no
// leading slash.
void AppendStep(WideString& path, WideStringView name, long long index)
{
    if (!path.empty()) {
        path.push_back(u'/');
    }
    path.append(name.data(), name.size());
    path.push_back(u'[');
    // Every node's path is made while the text is read: no formatting call.
    WideChar digits[24];
    std::size_t at = sizeof digits / sizeof digits[0];
    // Unsigned negation also copes with the smallest long long, which has no positive counterpart
    // in its own type.
    unsigned long long magnitude =
        index < 0 ? 0ull - static_cast<unsigned long long>(index) : static_cast<unsigned long long>(index);
    do {
        digits[--at] = static_cast<WideChar>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (index < 0) {
        digits[--at] = u'-';
    }
    path.append(digits + at, sizeof digits / sizeof digits[0] - at);
    path.push_back(u']');
}

WideString JoinPath(WideStringView path, WideStringView name)
{
    WideString joined(path);
    if (!joined.empty()) {
        joined.push_back(u'/');
    }
    joined.append(name.data(), name.size());
    return joined;
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
