#include "config/ConfigurationSteps.h"
#include "config/NodeMapIndex.h"
#include "settings/DocumentNames.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

using NodeVector = std::vector<CKivoProjectSettings>;

// The list of the given name, or null when the node has none.
const CKivoProjectSettings::NodeList* FindChildList(const CKivoProjectSettings& node, const WideChar* name)
{
    const auto it = node.Children().find(CKivoString(name));
    return it == node.Children().end() ? nullptr : &it->second;
}

// Whether a word of the array holds a NUL, which a CKivoString would cut.
bool HasWordWithNul(const CKivoProjectSettings& node, const WideChar* name)
{
    const auto array = node.Arrays().find(name);
    if (array == node.Arrays().end()) {
        return false;
    }
    for (const CKivoProjectSettings::Text& word : array->second) {
        if (word.View().find(WideChar(0)) != WideStringView::npos) {
            return true;
        }
    }
    return false;
}

// A node id's decimal text, as the tree writes an integer (no sign, no
// leading zero), without a trip through the number conversion.
WideString DecimalText(unsigned short value)
{
    WideChar digits[8];
    std::size_t at = sizeof digits / sizeof digits[0];
    do {
        digits[--at] = static_cast<WideChar>(u'0' + value % 10);
        value = static_cast<unsigned short>(value / 10);
    } while (value != 0);
    return WideString(digits + at, digits + sizeof digits / sizeof digits[0]);
}

} // namespace

WideString GetGuid(const CKivoProjectSettings& node)
{
    return WideString(GuidView(node));
}

CKivoProjectSettings MakeAveragingNode(CKivoProjectSettings&& bc, unsigned short nodeId)
{
    // The boundary condition leaves the tree: the averaging node is made in
    // its memory, so its arrays move over without a copy.
    CKivoProjectSettings node = CKivoProjectSettings::InMemoryOf(bc);
    node.SetValue(DocumentNames::NodeId, DecimalText(nodeId));
    for (const WideChar* name : {DocumentNames::ExcludedFacesKeys, DocumentNames::FacesKeys}) {
        if (bc.MoveArray(name, node)) {
            node.NormaliseIntegerArray(name);
        } else {
            node.SetArray(name, std::vector<WideString>());
        }
    }
    // The words as a CKivoString holds them: each up to its first NUL, which
    // only a word that holds one needs a copy for.
    if (HasWordWithNul(bc, DocumentNames::BodiesIds)) {
        std::vector<CKivoString> bodies;
        bc.GetArray(DocumentNames::BodiesIds, bodies);
        node.SetArray(DocumentNames::BodiesIds, bodies);
    } else if (!bc.MoveArray(DocumentNames::BodiesIds, node)) {
        node.SetArray(DocumentNames::BodiesIds, std::vector<WideString>());
    }
    return node;
}

ProjectStatus CreateAveragingNodes(CKivoProjectSettings& settings, const NativeNodeMap& nodeMap)
{
    const CKivoProjectSettings::NodeList* features = FindChildList(settings, DocumentNames::FeaturesBC);
    if (features == nullptr || features->empty()) {
        return ProjectStatus::NoFeaturesBC;
    }
    const CKivoProjectSettings::NodeList* bcs = FindChildList(features->front(), DocumentNames::BC);
    if (bcs == nullptr) {
        return ProjectStatus::NoBCList;
    }

    // A map key couples the first boundary condition with its GUID text; the
    // averaging nodes follow the boundary conditions' document order, so the
    // output does not depend on the hash map's order. One pass, one lookup per
    // boundary condition: the coupled ones leave the list, the others close
    // up in place. Nothing is copied, and every node made here lives in the
    // tree's memory, so storing it back costs no copy either.
    NodeMapIndex index(nodeMap);
    CKivoProjectSettings feature = CKivoProjectSettings::InMemoryOf(settings);
    settings.TakeChild(DocumentNames::FeaturesBC, feature);
    NodeVector averagingNodes;
    try {
        averagingNodes.reserve(std::min(nodeMap.size(), bcs->size()));
        feature.TakeChildrenIf(DocumentNames::BC, [&](CKivoProjectSettings& bc) {
            const auto* entry = index.Take(GuidView(bc));
            if (entry == nullptr) {
                return false;
            }
            averagingNodes.push_back(MakeAveragingNode(std::move(bc), entry->second));
            return true;
        });
    } catch (...) {
        // The boundary conditions not yet taken go back where they were.
        settings.SetChild(DocumentNames::FeaturesBC, std::move(feature));
        throw;
    }

    CKivoProjectSettings container = CKivoProjectSettings::InMemoryOf(settings);
    container.SetChildren(DocumentNames::AveragingNode, std::move(averagingNodes));
    settings.SetChild(DocumentNames::AveragingNodes, std::move(container));
    settings.SetChild(DocumentNames::FeaturesBC, std::move(feature));
    return ProjectStatus::Written;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
