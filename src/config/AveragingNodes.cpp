#include "config/ConfigurationSteps.h"
#include "config/NodeMapIndex.h"
#include "platform/Prefetch.h"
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

// The "BC" list of element 0 of "Features_BC" that the step works on; null,
// with `status` saying why, when there is none.
const CKivoProjectSettings::NodeList* BoundaryConditionList(const CKivoProjectSettings& settings, ProjectStatus& status)
{
    const CKivoProjectSettings::NodeList* features = FindChildList(settings, DocumentNames::FeaturesBC);
    if (features == nullptr || features->empty()) {
        status = ProjectStatus::NoFeaturesBC;
        return nullptr;
    }
    const CKivoProjectSettings::NodeList* bcs = FindChildList(features->front(), DocumentNames::BC);
    if (bcs == nullptr) {
        status = ProjectStatus::NoBCList;
    }
    return bcs;
}

// Whether the node's arrays are the three an averaging node has, no more
// and no fewer (in name order, as the map keeps them).
bool HasJustTheAveragedArrays(const CKivoProjectSettings& node)
{
    const CKivoProjectSettings::ArraysMap& arrays = node.Arrays();
    if (arrays.size() != 3) {
        return false;
    }
    const WideChar* const names[] = {DocumentNames::BodiesIds, DocumentNames::ExcludedFacesKeys,
                                     DocumentNames::FacesKeys};
    const auto* entry = arrays.begin();
    for (const WideChar* name : names) {
        if (entry->first.View() != WideStringView(name)) {
            return false;
        }
        ++entry;
    }
    return true;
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

// A boundary condition that a key couples: its place in the list and the
// key's node id.
struct CoupledBc {
    std::size_t Index;
    unsigned short NodeId;
};

// How far ahead of its use a node's pieces are asked for. A node's maps,
// their names and texts lie apart from each other in the tree's memory, so
// each is a wait on memory that the nodes ahead can overlap with.
constexpr std::size_t ValuesAhead = 32;
constexpr std::size_t GuidAhead = 16;
constexpr std::size_t HashAhead = 8;
constexpr std::size_t KeyAhead = 4;
constexpr std::size_t ArraysAhead = 12;
constexpr std::size_t RecordsAhead = 6;
constexpr std::size_t WordsAhead = 3;

void PrefetchValues(const CKivoProjectSettings& node)
{
    const auto* entries = node.Values().begin();
    MemoryHint::Prefetch(entries);
    MemoryHint::PrefetchPast(entries, 64);
}

// The text of the first name that may be "GUID" and of its value: among a
// boundary condition's values, in name order, that is the one.
void PrefetchGuid(const CKivoProjectSettings& node)
{
    if (node.Values().size() > 16) {
        return;
    }
    const std::size_t length = WideStringView(DocumentNames::Guid).size();
    for (const auto& entry : node.Values()) {
        if (entry.first.GetLength() == length) {
            MemoryHint::Prefetch(entry.first.data());
            MemoryHint::Prefetch(entry.second.data());
            return;
        }
    }
}

void PrefetchArrays(const CKivoProjectSettings& node)
{
    MemoryHint::Prefetch(node.Arrays().begin());
    MemoryHint::PrefetchPast(node.Arrays().begin(), 64);
}

// Every line from `first` up to `end`, at most `most` of them. By address
// only: the two may lie in different blocks, and a hint reads nothing.
void PrefetchRange(const void* first, const void* end, std::size_t most)
{
    constexpr std::uintptr_t Line = 64;
    const auto stop = reinterpret_cast<std::uintptr_t>(end);
    auto at = reinterpret_cast<std::uintptr_t>(first);
    for (std::size_t n = 0; at < stop && n < most; at += Line, ++n) {
        MemoryHint::Prefetch(reinterpret_cast<const void*>(at));
    }
}

// The records of each array's words.
void PrefetchWordRecords(const CKivoProjectSettings& node)
{
    for (const auto& entry : node.Arrays()) {
        MemoryHint::Prefetch(entry.first.data());
        PrefetchRange(entry.second.begin(), entry.second.end(), 8);
    }
}

// The text of each array's words, which the reader left in document order.
void PrefetchWordText(const CKivoProjectSettings& node)
{
    for (const auto& entry : node.Arrays()) {
        const CKivoProjectSettings::WordList& words = entry.second;
        if (!words.empty()) {
            PrefetchRange(words.front().data(), words.back().end(), 8);
        }
    }
}

// The boundary conditions that a key couples, in list order: the first of
// each GUID text whose key is in the map. Each lookup is prepared a few
// boundary conditions ahead, so that its waits on memory overlap.
std::vector<CoupledBc> MatchBoundaryConditions(const CKivoProjectSettings::NodeList& bcs, NodeMapIndex& index,
                                               std::size_t keys)
{
    std::vector<CoupledBc> coupled;
    coupled.reserve(std::min(keys, bcs.size()));
    if (keys == 0) {
        return coupled;
    }
    struct Prepared {
        WideStringView Guid;
        std::uint64_t Hash = 0;
    };
    constexpr std::size_t Ring = 16;
    static_assert(HashAhead < Ring, "a prepared lookup stays until it is made");
    Prepared prepared[Ring];
    const std::size_t size = bcs.size();
    const auto prepare = [&](std::size_t i) {
        const WideStringView guid = GuidView(bcs[i]);
        const std::uint64_t hash = NodeMapIndex::Hash(guid);
        index.PrefetchSlot(hash);
        prepared[i % Ring] = Prepared{guid, hash};
    };
    for (std::size_t i = 0; i < std::min(HashAhead, size); ++i) {
        prepare(i);
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (i + ValuesAhead < size) {
            PrefetchValues(bcs[i + ValuesAhead]);
        }
        if (i + GuidAhead < size) {
            PrefetchGuid(bcs[i + GuidAhead]);
        }
        if (i + HashAhead < size) {
            prepare(i + HashAhead);
        }
        if (i + KeyAhead < size) {
            index.PrefetchKey(prepared[(i + KeyAhead) % Ring].Hash);
        }
        const Prepared& at = prepared[i % Ring];
        if (const auto* key = index.TakeKey(at.Hash, [&at] { return at.Guid; })) {
            coupled.push_back(CoupledBc{i, key->NodeId});
        }
    }
    return coupled;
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
    if (HasJustTheAveragedArrays(bc) && bc.MoveArrays(node)) {
        // As a boundary condition usually has them: its array map is the
        // averaging node's as it stands, once its words are made plain.
        node.NormaliseIntegerArray(DocumentNames::ExcludedFacesKeys);
        node.NormaliseIntegerArray(DocumentNames::FacesKeys);
        if (HasWordWithNul(node, DocumentNames::BodiesIds)) {
            std::vector<CKivoString> bodies;
            node.GetArray(DocumentNames::BodiesIds, bodies);
            node.SetArray(DocumentNames::BodiesIds, bodies);
        }
        return node;
    }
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

ProjectStatus AveragingNodesVerdict(const CKivoProjectSettings& settings)
{
    ProjectStatus status = ProjectStatus::Written;
    BoundaryConditionList(settings, status);
    return status;
}

ProjectStatus CreateAveragingNodes(CKivoProjectSettings& settings, const NativeNodeMap& nodeMap)
{
    ProjectStatus status = ProjectStatus::Written;
    const CKivoProjectSettings::NodeList* bcs = BoundaryConditionList(settings, status);
    if (bcs == nullptr) {
        return status;
    }

    // A map key couples the first boundary condition with its GUID text; the
    // averaging nodes follow the boundary conditions' document order, so the
    // output does not depend on the hash map's order. First the boundary
    // conditions are matched, one lookup each, before the tree changes; then
    // one pass takes the coupled ones out of the list, the others closing up
    // in place. Nothing is copied, and every node made here lives in the
    // tree's memory, so storing it back costs no copy either.
    NodeMapIndex index(nodeMap);
    const std::vector<CoupledBc> coupled = MatchBoundaryConditions(*bcs, index, nodeMap.size());
    // The list's nodes stay where they are while TakeChildrenIf runs, and
    // those behind the one it is at are not touched yet.
    const CKivoProjectSettings* nodes = bcs->begin();

    CKivoProjectSettings feature = CKivoProjectSettings::InMemoryOf(settings);
    settings.TakeChild(DocumentNames::FeaturesBC, feature);
    NodeVector averagingNodes;
    try {
        averagingNodes.reserve(coupled.size());
        std::size_t at = 0;
        std::size_t next = 0;
        feature.TakeChildrenIf(DocumentNames::BC, [&](CKivoProjectSettings& bc) {
            if (next == coupled.size() || coupled[next].Index != at++) {
                return false;
            }
            if (next + ArraysAhead < coupled.size()) {
                PrefetchArrays(nodes[coupled[next + ArraysAhead].Index]);
            }
            if (next + RecordsAhead < coupled.size()) {
                PrefetchWordRecords(nodes[coupled[next + RecordsAhead].Index]);
            }
            if (next + WordsAhead < coupled.size()) {
                PrefetchWordText(nodes[coupled[next + WordsAhead].Index]);
            }
            averagingNodes.push_back(MakeAveragingNode(std::move(bc), coupled[next].NodeId));
            ++next;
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
