#include "config/ConfigurationSteps.h"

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
// not one; words already in that form stay as they are, which spares a
// conversion each way.
void NormaliseIntegerWords(std::vector<WideString>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::int32_t value = 0;
        if (IsPlainInt32Text(words[i])) {
            continue;
        }
        if (!SettingsText::ToInt32(words[i], value)) {
            words.resize(i);
            return;
        }
        words[i] = SettingsText::FromInteger(value);
    }
}

// As CKivoString keeps them: each word up to its first NUL.
void CutWordsAtNul(std::vector<WideString>& words)
{
    for (WideString& word : words) {
        const std::size_t nul = word.find(WideChar(0));
        if (nul != WideString::npos) {
            word.resize(nul);
        }
    }
}

// The node's "GUID" text up to its first NUL, as a CKivoString holds it, or
// the empty text; written into `guid` so a loop reuses its room.
void AssignGuid(const CKivoProjectSettings& node, WideString& guid)
{
    const auto value = node.Values().find(CKivoString(GuidName));
    if (value == node.Values().end()) {
        guid.clear();
    } else {
        guid.assign(value->second.c_str());
    }
}

} // namespace

WideString GetGuid(const CKivoProjectSettings& node)
{
    WideString guid;
    AssignGuid(node, guid);
    return guid;
}

CKivoProjectSettings MakeAveragingNode(CKivoProjectSettings&& bc, unsigned short nodeId)
{
    // The boundary condition leaves the tree, so its arrays move over.
    CKivoProjectSettings node;
    node.SetValue(NodeIdName, static_cast<int>(nodeId));
    std::vector<WideString> words;
    for (const WideChar* name : {ExcludedFacesKeysName, FacesKeysName}) {
        words.clear();
        bc.TakeArray(name, words);
        NormaliseIntegerWords(words);
        node.SetArray(name, std::move(words));
    }
    words.clear();
    bc.TakeArray(BodiesIdsName, words);
    CutWordsAtNul(words);
    node.SetArray(BodiesIdsName, std::move(words));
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
    constexpr int NotCoupled = -1;
    std::vector<int> nodeIds(bcs->size(), NotCoupled);
    std::size_t coupled = 0;
    {
        WideString guid;
        std::unordered_set<const NativeNodeMap::value_type*> used;
        for (std::size_t i = 0; i < bcs->size(); ++i) {
            AssignGuid((*bcs)[i], guid);
            const auto entry = nodeMap.find(guid);
            if (entry != nodeMap.end() && used.insert(&*entry).second) {
                nodeIds[i] = entry->second;
                ++coupled;
            }
        }
    }

    // The boundary conditions now move, none is copied, and the coupled ones
    // leave the list in one pass.
    CKivoProjectSettings feature;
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

    CKivoProjectSettings container;
    container.SetChildren(AveragingNodeName, std::move(averagingNodes));
    settings.SetChild(AveragingNodesName, std::move(container));
    feature.SetChildren(BCName, std::move(remaining));
    settings.SetChild(FeaturesBCName, std::move(feature));
    return ProjectStatus::Written;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
