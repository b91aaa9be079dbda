#include "config/detail/ConfigInternal.h"

#include <cstdint>
#include <unordered_set>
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
const NodeList* FindChildList(const CKivoProjectSettings& node, const WideChar* name)
{
    const auto it = node.Children().find(CKivoString(name));
    return it == node.Children().end() ? nullptr : &it->second;
}

// True when the word is already the text the tree gives its 32-bit value:
// an optional "-", then digits without a leading zero, within range.
bool IsPlainInt32Text(const WideString& word)
{
    const std::size_t sign = !word.empty() && word[0] == u'-' ? 1 : 0;
    const std::size_t digits = word.size() - sign;
    if (digits == 0 || digits > 10 || (word[sign] == u'0' && (digits > 1 || sign == 1))) {
        return false;
    }
    for (std::size_t i = sign; i < word.size(); ++i) {
        if (word[i] < u'0' || word[i] > u'9') {
            return false;
        }
    }
    return digits < 10 || word.compare(sign, 10, sign == 1 ? u"2147483648" : u"2147483647") <= 0;
}

// The words as 32-bit integers in decimal text, up to the first word that is
// not one; an absent array gives an empty one. Words already in that form
// are kept as they are, which spares a conversion each way.
void CopyIntegerArray(const CKivoProjectSettings& from, const WideChar* name, CKivoProjectSettings& to)
{
    std::vector<WideString> words;
    const auto array = from.Arrays().find(CKivoString(name));
    if (array != from.Arrays().end()) {
        words.reserve(array->second.size());
        for (const WideString& word : array->second) {
            std::int32_t value = 0;
            if (IsPlainInt32Text(word)) {
                words.push_back(word);
            } else if (SettingsText::ToInt32(word, value)) {
                words.push_back(SettingsText::FromInteger(value));
            } else {
                break;
            }
        }
    }
    to.SetArray(name, words);
}

} // namespace

WideString GetGuid(const CKivoProjectSettings& node)
{
    CKivoString guid;
    if (node.GetValue(GuidName, guid)) {
        return guid.ToWideString();
    }
    return WideString();
}

CKivoProjectSettings MakeAveragingNode(const CKivoProjectSettings& bc, unsigned short nodeId)
{
    CKivoProjectSettings node;
    node.SetValue(NodeIdName, static_cast<int>(nodeId));
    CopyIntegerArray(bc, ExcludedFacesKeysName, node);
    CopyIntegerArray(bc, FacesKeysName, node);
    std::vector<CKivoString> bodies;
    bc.GetArray(BodiesIdsName, bodies);
    node.SetArray(BodiesIdsName, bodies);
    return node;
}

ProjectStatus CreateAveragingNodes(CKivoProjectSettings& settings, const NativeNodeMap& nodeMap)
{
    const NodeList* features = FindChildList(settings, FeaturesBCName);
    if (features == nullptr || features->empty()) {
        return ProjectStatus::NoFeaturesBC;
    }
    const NodeList* bcs = FindChildList(features->front(), BCName);
    if (bcs == nullptr) {
        return ProjectStatus::NoBCList;
    }

    // A map key couples the first boundary condition with its GUID text; the
    // averaging nodes follow the boundary conditions' document order, so the
    // output does not depend on the hash map's order. One lookup per
    // boundary condition keeps this linear.
    std::vector<bool> matched(bcs->size(), false);
    NodeList averagingNodes;
    {
        std::unordered_set<const NativeNodeMap::value_type*> used;
        for (std::size_t i = 0; i < bcs->size(); ++i) {
            const auto entry = nodeMap.find(GetGuid((*bcs)[i]));
            if (entry != nodeMap.end() && used.insert(&*entry).second) {
                matched[i] = true;
                averagingNodes.push_back(MakeAveragingNode((*bcs)[i], entry->second));
            }
        }
    }
    NodeList remaining;
    remaining.reserve(bcs->size() - averagingNodes.size());

    CKivoProjectSettings container;
    container.SetChildren(AveragingNodeName, std::move(averagingNodes));
    settings.SetChild(AveragingNodesName, std::move(container));

    // Everything that may fail is done: the boundary conditions now move,
    // none is copied, and the matched ones leave the list in one pass.
    CKivoProjectSettings feature;
    settings.TakeChild(FeaturesBCName, feature);
    NodeList all;
    feature.TakeChildren(BCName, all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!matched[i]) {
            remaining.push_back(std::move(all[i]));
        }
    }
    feature.SetChildren(BCName, std::move(remaining));
    settings.SetChild(FeaturesBCName, std::move(feature));
    return StepSucceeded;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
