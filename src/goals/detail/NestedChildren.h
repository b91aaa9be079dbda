#pragma once

#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// The list `listName` inside the first `inner` node of the first `outer` node
// of `root`; false when any level is missing.
inline bool GetNestedChildren(const CKivoProjectSettings& root, const WideChar* outer, const WideChar* inner,
                              const WideChar* listName, std::vector<CKivoProjectSettings>& children)
{
    CKivoProjectSettings outerNode;
    if (!root.GetChild(outer, outerNode)) {
        return false;
    }
    CKivoProjectSettings innerNode;
    if (!outerNode.GetChild(inner, innerNode)) {
        return false;
    }
    return innerNode.GetChildren(listName, children);
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
