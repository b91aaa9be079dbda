#include "config/ConfigurationSteps.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

constexpr const WideChar* FeaturesBCName = u"Features_BC";
constexpr const WideChar* BCName = u"BC";
constexpr const WideChar* GuidName = u"GUID";
constexpr const WideChar* AveragingNodesName = u"TS_Averaging_Nodes";
constexpr const WideChar* AveragingNodeName = u"TS_Averaging_Node";
constexpr const WideChar* NodeIdName = u"Node_id";
constexpr const WideChar* ExcludedFacesKeysName = u"Excluded_Faces_Keys";
constexpr const WideChar* FacesKeysName = u"Faces_Keys";
constexpr const WideChar* BodiesIdsName = u"BodiesIDs";

using NodeList = std::vector<CKivoProjectSettings>;

// The list of the given name, or null when the node has none.
const CKivoProjectSettings::NodeList* FindChildList(const CKivoProjectSettings& node, const WideChar* name)
{
    const auto it = node.Children().find(CKivoString(name));
    return it == node.Children().end() ? nullptr : &it->second;
}

// The node's "GUID" text up to its first NUL, as a CKivoString holds it, or
// the empty text; written into `guid` so a loop reuses its room.
void AssignGuid(const CKivoProjectSettings& node, WideString& guid)
{
    const auto value = node.Values().find(CKivoString(GuidName));
    if (value == node.Values().end()) {
        guid.clear();
    } else {
        const WideStringView text = value->second.View();
        guid.assign(text.data(), std::min(text.find(WideChar(0)), text.size()));
    }
}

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

// Which node-map entries have coupled a boundary condition: a flat set of
// entry addresses, so marking one allocates nothing.
class UsedEntries {
public:
    explicit UsedEntries(std::size_t entries)
    {
        std::size_t size = 16;
        while (size < entries * 2) {
            size *= 2;
        }
        m_slots.assign(size, nullptr);
    }

    // True the first time an entry is marked.
    bool Mark(const void* entry)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = (reinterpret_cast<std::uintptr_t>(entry) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (m_slots[slot] != nullptr) {
            if (m_slots[slot] == entry) {
                return false;
            }
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = entry;
        return true;
    }

private:
    std::vector<const void*> m_slots;
};

} // namespace

WideString GetGuid(const CKivoProjectSettings& node)
{
    WideString guid;
    AssignGuid(node, guid);
    return guid;
}

CKivoProjectSettings MakeAveragingNode(CKivoProjectSettings&& bc, unsigned short nodeId)
{
    // The boundary condition leaves the tree: the averaging node is made in
    // its memory, so its arrays move over without a copy.
    CKivoProjectSettings node = CKivoProjectSettings::InMemoryOf(bc);
    node.SetValue(NodeIdName, DecimalText(nodeId));
    for (const WideChar* name : {ExcludedFacesKeysName, FacesKeysName}) {
        if (bc.MoveArray(name, node)) {
            node.NormaliseIntegerArray(name);
        } else {
            node.SetArray(name, std::vector<WideString>());
        }
    }
    // The words as a CKivoString holds them: each up to its first NUL, which
    // only a word that holds one needs a copy for.
    if (HasWordWithNul(bc, BodiesIdsName)) {
        std::vector<CKivoString> bodies;
        bc.GetArray(BodiesIdsName, bodies);
        node.SetArray(BodiesIdsName, bodies);
    } else if (!bc.MoveArray(BodiesIdsName, node)) {
        node.SetArray(BodiesIdsName, std::vector<WideString>());
    }
    return node;
}

ProjectStatus CreateAveragingNodes(CKivoProjectSettings& settings, const NativeNodeMap& nodeMap)
{
    const CKivoProjectSettings::NodeList* features = FindChildList(settings, FeaturesBCName);
    if (features == nullptr || features->empty()) {
        return ProjectStatus::NoFeaturesBC;
    }
    const CKivoProjectSettings::NodeList* bcs = FindChildList(features->front(), BCName);
    if (bcs == nullptr) {
        return ProjectStatus::NoBCList;
    }

    // A map key couples the first boundary condition with its GUID text; the
    // averaging nodes follow the boundary conditions' document order, so the
    // output does not depend on the hash map's order. One lookup per
    // boundary condition keeps this linear.
    constexpr int NotCoupled = -1;
    std::vector<int> nodeIds(bcs->size(), NotCoupled);
    std::size_t coupled = 0;
    {
        WideString guid;
        UsedEntries used(nodeMap.size());
        for (std::size_t i = 0; i < bcs->size(); ++i) {
            AssignGuid((*bcs)[i], guid);
            const auto entry = nodeMap.find(guid);
            if (entry != nodeMap.end() && used.Mark(&*entry)) {
                nodeIds[i] = entry->second;
                ++coupled;
            }
        }
    }

    // The boundary conditions now move, none is copied, and the coupled ones
    // leave the list in one pass. Every node made here lives in the tree's
    // memory, so storing it back costs no copy either.
    CKivoProjectSettings feature = CKivoProjectSettings::InMemoryOf(settings);
    settings.TakeChild(FeaturesBCName, feature);
    NodeList all;
    feature.TakeChildren(BCName, all);
    NodeList averagingNodes;
    averagingNodes.reserve(coupled);
    NodeList remaining;
    remaining.reserve(all.size() - coupled);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (nodeIds[i] == NotCoupled) {
            remaining.push_back(std::move(all[i]));
        } else {
            averagingNodes.push_back(MakeAveragingNode(std::move(all[i]), static_cast<unsigned short>(nodeIds[i])));
        }
    }
    all.clear();

    CKivoProjectSettings container = CKivoProjectSettings::InMemoryOf(settings);
    container.SetChildren(AveragingNodeName, std::move(averagingNodes));
    settings.SetChild(AveragingNodesName, std::move(container));
    feature.SetChildren(BCName, std::move(remaining));
    settings.SetChild(FeaturesBCName, std::move(feature));
    return ProjectStatus::Written;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
