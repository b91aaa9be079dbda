#include "check/ProjectRules.h"

#include "check/NearGuid.h"
#include "config/ConfigurationSteps.h"
#include "config/NodeMapIndex.h"
#include "goals/GoalValueSteps.h"
#include "platform/Prefetch.h"
#include "settings/DocumentNames.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::Check::Detail {
namespace {

using NativeTandrelXmlConfig::ProjectStatus;
using Node = CKivoProjectSettings;

// Null means that the name is absent. A list that is present but empty comes back as a non-null
// pointer, so callers that need an element must test for that too. The pointer leads into the
// node's own map and is good only as long as the node is.
const Node::NodeList* ChildList(const Node& node, const WideChar* name)
{
    const auto it = node.Children().find(name);
    return it == node.Children().end() ? nullptr : &it->second;
}

// Element 0 of the list, as GetChild takes it.
const Node* FirstChild(const Node& node, const WideChar* name)
{
    // An absent list and an empty one both give null here, which lets callers chain lookups with a
    // single test per level.
    const Node::NodeList* list = ChildList(node, name);
    return list == nullptr || list->empty() ? nullptr : &list->front();
}

// Absent and empty stay distinct: a missing value gives nullopt, while a value that is there with
// no text gives an empty string. The plan keeps that difference for names and types.
std::optional<WideString> ValueText(const Node& node, const WideChar* name)
{
    const auto it = node.Values().find(name);
    if (it == node.Values().end()) {
        return std::nullopt;
    }
    return it->second.str();
}

// The reader's line list may be shorter than the list in the tree, so an index past its end gives
// 0, the same number that findings without a place in the document carry.
std::size_t LineAt(const std::vector<std::size_t>& lines, std::size_t index)
{
    return index < lines.size() ? lines[index] : 0;
}

WideString StepPath(WideStringView parent, WideStringView name, std::size_t index)
{
    // Room for the step at once: the parent's copy would grow again for it.
    constexpr std::size_t StepRoom = 24; // "/", "[", up to 20 digits, "]"
    WideString path;
    path.reserve(parent.size() + name.size() + StepRoom);
    path.append(parent);
    AppendStep(path, name, static_cast<long long>(index));
    return path;
}

// A GUID text with what does not change the GUID taken out: braces,
// hyphens, whitespace and the case of its letters.
WideString GuidLetters(WideStringView text)
{
    // "{AB-12}" and "ab 12" both become "ab12". Only A to Z are folded, and other characters stay,
    // so a text that is no GUID still gives letters to compare. A text of nothing but braces,
    // hyphens and blanks gives an empty result, which callers must not take for a match.
    WideString letters;
    letters.reserve(text.size());
    for (WideChar c : text) {
        if (c == u'{' || c == u'}' || c == u'-' || Text::IsSpace(c)) {
            continue;
        }
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<WideChar>(c - u'A' + u'a');
        }
        letters.push_back(c);
    }
    return letters;
}

// The words of an integer array that the averaging node keeps: those
// before the first that is no 32-bit integer.
std::size_t KeptIntegerWords(const Node& bc, const WideChar* name, std::size_t& words)
{
    // Set before the lookup, so that an absent array gives 0 kept of 0 words and the caller sees
    // nothing dropped.
    words = 0;
    const auto it = bc.Arrays().find(name);
    if (it == bc.Arrays().end()) {
        return 0;
    }
    words = it->second.size();
    std::size_t kept = 0;
    for (const Node::Text& word : it->second) {
        std::int32_t value = 0;
        // The converted number is not used, only whether the conversion works. For the words "12",
        // "x", "7" the loop stops at "x" and gives 1 kept of 3, although "7" is an integer.
        if (!IsShortDecimal(word.View()) && !SettingsText::ToInt32(word.View(), value)) {
            break;
        }
        ++kept;
    }
    return kept;
}

// `pathOf` gives the boundary condition's path, made only for a finding.
template <class PathOf> void CheckFaceKeys(const Node& bc, const PathOf& pathOf, std::size_t line, Findings& findings)
{
    for (const WideChar* name : {DocumentNames::ExcludedFacesKeys, DocumentNames::FacesKeys}) {
        std::size_t words = 0;
        const std::size_t kept = KeptIntegerWords(bc, name, words);
        // Equal counts also cover an array that is absent or empty. Past this test at least one
        // word was dropped, so the array exists and the lookup below needs no check against the
        // end.
        if (kept == words) {
            continue;
        }
        const auto& array = bc.Arrays().find(name)->second;
        Message message;
        // The kept count is also the zero-based index of the first bad word, so the message adds 1
        // to number it while the array is indexed with the count itself.
        message << "word " << (kept + 1) << " of \"" << WideStringView(name) << "\", ";
        message.Quoted(array[kept].View());
        message << ", is no integer: the averaging node keeps only the " << kept << " word" << (kept == 1 ? "" : "s")
                << " before it";
        findings.Add(CheckRule::FaceKeysDropped, JoinPath(pathOf(), name), line, message.Take());
    }
}

} // namespace

void CheckTransientData(const NativeTransientData& transient, Findings& findings)
{
    const auto check = [&findings](const char* what, double value) {
        // The finiteness test is needed beside the comparison because infinity is above 0 as well.
        // NaN and zero end up in the message too.
        if (std::isfinite(value) && value > 0.0) {
            return;
        }
        Message message;
        message << "the " << what << " of the transient run is " << SettingsText::FromDouble(value)
                << ", not a finite number above 0";
        findings.Add(CheckRule::BadTransientData, WideString(), 0, message.Take());
    };
    check("time step", transient.TimeStep);
    check("duration", transient.Duration);
}

namespace {

// Where the boundary conditions of element 0 of "Features_BC" are: paths
// are made only for a finding or a plan.
class BCPlaces {
public:
    // Keeps a reference to the reader's diagnostics, which must outlive this object. The path
    // prefix is built once here and reused for each index.
    explicit BCPlaces(const ReadDiagnostics& read)
        : m_featurePath(StepPath(WideStringView(), DocumentNames::FeaturesBC, 0)), m_read(read)
    {
    }
    WideString PathOf(std::size_t index) const { return StepPath(m_featurePath, DocumentNames::BC, index); }
    std::size_t LineOf(std::size_t index) const { return LineAt(m_read.BCLines(), index); }

private:
    WideString m_featurePath;
    const ReadDiagnostics& m_read;
};

// The averaging step's own selection, boundary condition by boundary
// condition in document order, on views into the tree. What needs the whole
// list (repeats of a GUID or of a node) is sorted out after it, without a
// heap block per boundary condition. The reader's records give each GUID's
// hash, so a boundary condition's node is looked at only when a key's hash
// agrees (the averaging step takes that one next) or a repeat or a finding
// needs its text; without them the tree tells.
struct CouplingSelection {
    CouplingSelection(const Node::NodeList& bcs, const std::vector<ReadDiagnostics::BCRecord>* records)
        : Bcs(bcs), Records(records)
    {
    }
    WideStringView GuidOf(std::size_t index) const
    {
        return Records != nullptr ? (*Records)[index].GuidText() : NativeTandrelXmlConfig::GuidView(Bcs[index]);
    }

    const Node::NodeList& Bcs;
    // The reader's, when they say what the tree holds.
    const std::vector<ReadDiagnostics::BCRecord>* Records;
    // One entry per boundary condition, at the same index as in the list. An empty entry means
    // that it is not coupled.
    std::vector<std::optional<unsigned short>> NodeIds;
    // The node map's keys that couple a boundary condition, in address order.
    std::vector<const WideString*> CoupledKeys;
    // Holds only the coupled boundary conditions, whereas the GUID list below holds them all. Both
    // start in document order and are sorted in place by the reports that use them.
    std::vector<std::pair<unsigned short, std::size_t>> OnNode; // node, index
    std::vector<std::pair<std::size_t, std::size_t>> ByGuid;    // hash, index
};

// The selection, with the face keys of each coupled boundary condition
// checked on the way.
CouplingSelection SelectCoupled(const Node::NodeList& bcs, const NativeNodeMap& nodeMap, const ReadDiagnostics& read,
                                const BCPlaces& places, Findings& findings)
{
    const std::vector<ReadDiagnostics::BCRecord>* records = read.BCRecordsFor(bcs.size());
    CouplingSelection selection(bcs, records);
    NativeTandrelXmlConfig::NodeMapIndex index(nodeMap);
    selection.NodeIds.reserve(bcs.size());
    selection.ByGuid.reserve(bcs.size());
    // The GUID texts lie far apart in the document: the one a few boundary
    // conditions on is asked for while this one is matched.
    constexpr std::size_t GuidsAhead = 8;
    for (std::size_t i = 0; i < bcs.size(); ++i) {
        if (records != nullptr && i + GuidsAhead < bcs.size()) {
            MemoryHint::Prefetch((*records)[i + GuidsAhead].Guid);
        }
        const std::uint64_t hash = records != nullptr ? (*records)[i].GuidHash
                                                      : NativeTandrelXmlConfig::NodeMapIndex::Hash(selection.GuidOf(i));
        selection.NodeIds.emplace_back();
        if (const auto* entry = index.Take(hash, [&selection, i] { return selection.GuidOf(i); })) {
            selection.NodeIds.back() = entry->second;
            selection.CoupledKeys.push_back(&entry->first);
            selection.OnNode.emplace_back(entry->second, i);
            if (records == nullptr || !(*records)[i].FaceKeysKept) {
                CheckFaceKeys(
                    bcs[i], [&places, i] { return places.PathOf(i); }, places.LineOf(i), findings);
            }
        }
        selection.ByGuid.emplace_back(static_cast<std::size_t>(hash), i);
    }
    // Looked up in only when a key couples nothing.
    if (selection.CoupledKeys.size() != nodeMap.size()) {
        std::sort(selection.CoupledKeys.begin(), selection.CoupledKeys.end());
    }
    return selection;
}

// Whether two of the nodes are one: a bit a node, where a sort of them all
// would cost far more, and the nodes of a node map seldom repeat.
bool AnyNodeTwice(const std::vector<std::pair<unsigned short, std::size_t>>& onNode)
{
    constexpr std::size_t BitsPerWord = 64;
    std::vector<std::uint64_t> seen((std::numeric_limits<unsigned short>::max() + BitsPerWord) / BitsPerWord, 0);
    for (const auto& [node, index] : onNode) {
        std::uint64_t& word = seen[node / BitsPerWord];
        const std::uint64_t bit = std::uint64_t(1) << (node % BitsPerWord);
        if ((word & bit) != 0) {
            return true;
        }
        word |= bit;
    }
    return false;
}

// Whether two of the hashes agree, by a table twice their number, where a
// sort of them all would cost far more, and GUID texts seldom repeat.
bool AnyHashTwice(const std::vector<std::pair<std::size_t, std::size_t>>& byGuid)
{
    std::size_t size = 16;
    while (size < byGuid.size() * 2) {
        size *= 2;
    }
    // 0 marks a free slot; a hash of 0 is noted on its own.
    std::vector<std::uint64_t> slots(size, 0);
    bool zero = false;
    for (const auto& [hash, index] : byGuid) {
        if (hash == 0) {
            if (zero) {
                return true;
            }
            zero = true;
            continue;
        }
        std::size_t slot = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & (size - 1);
        for (; slots[slot] != 0; slot = (slot + 1) & (size - 1)) {
            if (slots[slot] == hash) {
                return true;
            }
        }
        slots[slot] = hash;
    }
    return false;
}

void ReportSharedNodes(std::vector<std::pair<unsigned short, std::size_t>>& onNode, const BCPlaces& places,
                       Findings& findings)
{
    if (!findings.Wants(CheckRule::SharedNode) || !AnyNodeTwice(onNode)) {
        return;
    }
    std::sort(onNode.begin(), onNode.end());
    for (std::size_t k = 1; k < onNode.size(); ++k) {
        std::size_t first = k;
        while (first > 0 && onNode[first - 1].first == onNode[k].first) {
            --first;
        }
        if (first == k) {
            continue;
        }
        const std::size_t i = onNode[k].second;
        Message message;
        message << "\"BC[" << i << "]\" and \"BC[" << onNode[first].second << "]\" are both coupled to network node "
                << static_cast<std::size_t>(onNode[k].first);
        findings.Add(CheckRule::SharedNode, places.PathOf(i), places.LineOf(i), message.Take());
    }
}

void ReportDuplicateGuids(const CouplingSelection& selection, std::vector<std::pair<std::size_t, std::size_t>>& byGuid,
                          const NativeNodeMap& nodeMap, const BCPlaces& places, Findings& findings)
{
    if (!AnyHashTwice(byGuid)) {
        return;
    }
    const auto guidOf = [&selection](std::size_t index) { return selection.GuidOf(index); };
    std::sort(byGuid.begin(), byGuid.end(), [&guidOf](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        const int order = guidOf(a.second).compare(guidOf(b.second));
        return order != 0 ? order < 0 : a.second < b.second;
    });
    for (std::size_t k = 1, first = 0; k < byGuid.size(); ++k) {
        const std::size_t i = byGuid[k].second;
        if (byGuid[first].first != byGuid[k].first || guidOf(byGuid[first].second) != guidOf(i)) {
            first = k;
            continue;
        }
        const std::size_t firstIndex = byGuid[first].second;
        const WideStringView guid = guidOf(i);
        const bool coupled = nodeMap.count(WideString(guid)) != 0;
        Message message;
        message << "\"BC[" << i << "]\" has the GUID text of \"BC[" << firstIndex << "]\", ";
        message.Quoted(guid);
        message << (coupled ? ": the node map couples only \"BC[" : ": a node map that names it couples only \"BC[")
                << firstIndex << "]\"";
        findings.Add(CheckRule::DuplicateBCGuid, coupled ? CheckSeverity::Error : CheckSeverity::Warning,
                     places.PathOf(i), places.LineOf(i), message.Take());
    }
}

// The path of the first boundary condition with `guid` in an element of
// "Features_BC" after element 0, which the averaging step never looks at;
// empty when there is none.
WideString LaterBCWithGuid(const Node::NodeList* features, WideStringView guid)
{
    // Starts at 1 because element 0 has already been searched through the selection. The
    // comparison is by exact text, not by letters, and the first hit in document order wins.
    for (std::size_t f = 1; features != nullptr && f < features->size(); ++f) {
        const Node::NodeList* later = ChildList((*features)[f], DocumentNames::BC);
        for (std::size_t b = 0; later != nullptr && b < later->size(); ++b) {
            if (NativeTandrelXmlConfig::GuidView((*later)[b]) == guid) {
                return StepPath(StepPath(WideStringView(), DocumentNames::FeaturesBC, f), DocumentNames::BC, b);
            }
        }
    }
    return WideString();
}

// "; did you mean BC[3] "Bypass inlet" {A1B2...}?": the boundary condition
// of "Features_BC[0]" that a mistyped key stands for.
void AppendDidYouMean(Message& message, const Node::NodeList* features, std::size_t index, WideStringView guid)
{
    // The caller must pass a list that is not null and not empty, since element 0 is read without
    // a test. That holds here, as a suggested index can come only from the boundary conditions of
    // that element.
    message << "; did you mean BC[" << index << "]";
    const Node::NodeList* bcs = ChildList((*features)[0], TANDREL_TEXT("BC"));
    // The name is optional: without one the hint goes straight from the index to the GUID.
    if (const auto name =
            bcs != nullptr && index < bcs->size() ? ValueText((*bcs)[index], TANDREL_TEXT("Name")) : std::nullopt) {
        message << " ";
        message.Quoted(*name);
    }
    // Quoted only if it holds blanks, which could break the finding's line.
    const bool plain = std::none_of(guid.begin(), guid.end(), [](WideChar c) { return Text::IsSpace(c); });
    message << " ";
    (plain ? message << guid : message.Quoted(guid)) << "?";
}

// The node map's keys that couple nothing, each with the likeliest reason:
// the same GUID written otherwise, or a boundary condition the write never
// looks at.
void ReportUnmatchedKeys(const CKivoProjectSettings& tree, const NativeNodeMap& nodeMap,
                         const CouplingSelection& selection, const BCPlaces& places, Findings& findings)
{
    const std::vector<const WideString*>& coupledKeys = selection.CoupledKeys;
    if (coupledKeys.size() == nodeMap.size()) {
        // Each key couples one boundary condition at most: all of them do.
        return;
    }
    // Keys in text order, so that the findings come out the same whatever
    // the map's own order.
    std::vector<const NativeNodeMap::value_type*> keys;
    for (const auto& entry : nodeMap) {
        if (!std::binary_search(coupledKeys.begin(), coupledKeys.end(), &entry.first)) {
            keys.push_back(&entry);
        }
    }
    std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    // Only a key that couples nothing needs the GUIDs as their letters.
    std::unordered_map<WideString, std::size_t> byLetters;
    std::vector<WideString> allLetters;
    if (!keys.empty()) {
        allLetters.reserve(selection.Bcs.size());
        for (std::size_t i = 0; i < selection.Bcs.size(); ++i) {
            allLetters.push_back(GuidLetters(selection.GuidOf(i)));
            byLetters.emplace(allLetters.back(), i);
        }
    }
    const NearGuidIndex nearGuids(std::move(allLetters));
    const Node::NodeList* features = ChildList(tree, DocumentNames::FeaturesBC);
    for (const NativeNodeMap::value_type* key : keys) {
        Message message;
        message << "node-map key ";
        message.Quoted(key->first);
        message << " matches no boundary condition's \"GUID\" text: network node "
                << static_cast<std::size_t>(key->second) << " is not coupled";
        WideString path;
        std::size_t line = 0;
        const WideString letters = GuidLetters(key->first);
        const auto near = letters.empty() ? byLetters.end() : byLetters.find(letters);
        if (near != byLetters.end()) {
            const std::size_t i = near->second;
            message << "; \"BC[" << i << "]\" has ";
            message.Quoted(selection.GuidOf(i));
            message << ", the same GUID written otherwise (keys match exactly, code unit by code unit)";
            path = places.PathOf(i);
            line = places.LineOf(i);
        } else {
            path = LaterBCWithGuid(features, key->first);
            if (!path.empty()) {
                message << "; only \"" << path << "\" has it, and the write looks only at \"Features_BC[0]\"";
            } else if (const auto nearest = nearGuids.Find(letters)) {
                AppendDidYouMean(message, features, *nearest, selection.GuidOf(*nearest));
                path = places.PathOf(*nearest);
                line = places.LineOf(*nearest);
            }
        }
        findings.Add(CheckRule::UnmatchedNodeKey, std::move(path), line, message.Take());
    }
}

// Every boundary condition in document order, coupled or not.
void PlanBoundaryConditions(const Node::NodeList& bcs, const CouplingSelection& selection, const BCPlaces& places,
                            ProjectPlan& plan)
{
    plan.BoundaryConditions.reserve(bcs.size());
    for (std::size_t i = 0; i < bcs.size(); ++i) {
        const Node& bc = bcs[i];
        // Filled where it stays: no record moved in and taken apart per BC.
        PlannedBoundaryCondition& planned = plan.BoundaryConditions.emplace_back();
        planned.Index = i;
        // One allocation: StepPath makes its room at once.
        planned.Path = places.PathOf(i);
        planned.Line = places.LineOf(i);
        planned.Guid = WideString(selection.GuidOf(i));
        planned.Name = ValueText(bc, DocumentNames::Name);
        planned.Type = ValueText(bc, DocumentNames::Type);
        const auto faces = bc.Arrays().find(DocumentNames::FacesKeys);
        planned.FaceCount = faces == bc.Arrays().end() ? 0 : faces->second.size();
        planned.NodeId = selection.NodeIds[i];
    }
}

} // namespace

// The selection must come first, since the three reports and the plan all draw on it. The plan may
// be null, in which case only findings are made.
void CheckCoupling(const CKivoProjectSettings& tree, const NativeNodeMap& nodeMap, const ReadDiagnostics& read,
                   Findings& findings, ProjectPlan* plan)
{
    const Node* feature = FirstChild(tree, DocumentNames::FeaturesBC);
    const Node::NodeList* bcs = feature == nullptr ? nullptr : ChildList(*feature, DocumentNames::BC);
    // Only a missing list ends the check. An empty one goes on, so that each key of the node map
    // is then reported as coupling nothing.
    if (bcs == nullptr) {
        // The adjust step's verdict says so.
        return;
    }
    const BCPlaces places(read);
    CouplingSelection selection = SelectCoupled(*bcs, nodeMap, read, places, findings);
    ReportSharedNodes(selection.OnNode, places, findings);
    ReportDuplicateGuids(selection, selection.ByGuid, nodeMap, places, findings);
    ReportUnmatchedKeys(tree, nodeMap, selection, places, findings);
    if (plan != nullptr) {
        PlanBoundaryConditions(*bcs, selection, places, *plan);
    }
}

void ReportTakenGuidKeys(const std::vector<NativeTandrelXmlConfig::TakenGuidKey>& taken, const ReadDiagnostics& read,
                         Findings& findings)
{
    if (!findings.Wants(CheckRule::NodeKeyTakenAsGuid)) {
        return;
    }
    const BCPlaces places(read);
    for (const NativeTandrelXmlConfig::TakenGuidKey& key : taken) {
        Message message;
        message << "node-map key ";
        message.Quoted(key.Key);
        message << " is taken as the GUID text of \"BC[" << key.Index << "]\", ";
        message.Quoted(key.Guid);
        message << ", the same GUID written otherwise (GUID matching is on)";
        findings.Add(CheckRule::NodeKeyTakenAsGuid, places.PathOf(key.Index), places.LineOf(key.Index), message.Take());
    }
}

void CheckAlreadyConfigured(const CKivoProjectSettings& tree, const ReadDiagnostics& read, Findings& findings)
{
    const Node* container = FirstChild(tree, DocumentNames::AveragingNodes);
    if (container == nullptr) {
        return;
    }
    const Node::NodeList* nodes = ChildList(*container, DocumentNames::AveragingNode);
    // A container without averaging nodes counts as 0 and still gives the finding, because the
    // container alone shows an earlier write.
    const std::size_t count = nodes == nullptr ? 0 : nodes->size();
    Message message;
    message << "the document already holds \"TS_Averaging_Nodes\" with " << count
            << (count == 1 ? " averaging node" : " averaging nodes");
    // Enough of the network nodes to tell which run wrote it.
    constexpr std::size_t NamedNodes = 8;
    for (std::size_t i = 0; i < count && i < NamedNodes; ++i) {
        // The bracket opens with the first node, so with none there is no bracket to close. Ten
        // nodes give eight quoted ids followed by ", ...)", and a single node gives the singular
        // wording. A node without an id is shown as an empty quoted text.
        message << (i == 0 ? (count == 1 ? " (network node " : " (network nodes ") : ", ");
        message.Quoted(ValueText((*nodes)[i], DocumentNames::NodeId).value_or(WideString()));
    }
    message << (count > NamedNodes ? ", ...)"
                : count > 0        ? ")"
                                   : "")
            << ": it looks like a configuration file written before; the boundary conditions of those nodes are no "
               "longer in the \"BC\" list, so they cannot be coupled again, and the write replaces the averaging "
               "nodes with this run's";
    findings.Add(CheckRule::AlreadyConfigured, StepPath(WideStringView(), DocumentNames::AveragingNodes, 0),
                 read.AveragingNodesLine(), message.Take());
}

void CheckTimeStepPlaced(const ReadDiagnostics& read, Findings& findings, const ProjectPlan& plan)
{
    // Only a transient run that found no place for its time step is of interest. The plan's time
    // steps must already be filled in, or this would report a step that is in fact placed.
    if (!plan.Transient || !plan.TimeSteps.empty()) {
        return;
    }
    Message message;
    message << "no node has an \"ExcelParameterType\" of exactly \""
            << NativeTandrelXmlConfig::TimeStepExcelParameterType << "\": the project keeps its own time step";
    const auto& nearMisses = read.TypeNearMisses();
    // At most three near misses are named, to keep the message short, while the wording after the
    // loop goes by their full number.
    for (std::size_t i = 0; i < nearMisses.size() && i < 3; ++i) {
        message << (i == 0 ? "; " : ", ") << "\"" << nearMisses[i].Path << "\" has ";
        message.Quoted(nearMisses[i].Text);
        message << " (line " << nearMisses[i].Line << ")";
    }
    if (!nearMisses.empty()) {
        message << (nearMisses.size() == 1 ? ", which does not count" : ", which do not count");
    }
    // The finding is placed at the first near miss, the likeliest spot to correct. Without one it
    // has neither path nor line.
    const WideString path = nearMisses.empty() ? WideString() : nearMisses.front().Path;
    const std::size_t line = nearMisses.empty() ? 0 : nearMisses.front().Line;
    findings.Add(CheckRule::NoTimeStepParameter, path, line, message.Take());
}

namespace {

// What the goal-values entry's own steps make of the document.
struct GoalSources {
    GoalValues::GoalGuidsByParameter Grouped;
    // Whether the ambient parameters' levels are there at all.
    bool Ambient = false;
    // Stays empty when the ambient levels are missing, so the flag above has to be read first: an
    // empty collection alone does not tell the two cases apart.
    GoalValues::ExcelParameterValues ExcelValues;
};

GoalSources ReadGoalSources(const CKivoProjectSettings& tree)
{
    GoalSources sources;
    sources.Grouped = GoalValues::GetGoalGuidsByParameter(tree);
    // Read in place: the ambient parameters are never copied.
    const Node::NodeList* excelNodes = GoalValues::FindNestedList(
        tree, DocumentNames::AmbientParameter, DocumentNames::ExcelParameterCollection, DocumentNames::ExcelParameter);
    sources.Ambient = excelNodes != nullptr;
    if (sources.Ambient) {
        sources.ExcelValues = GoalValues::GetExcelParameterValues(*excelNodes);
    }
    return sources;
}

// The goal values the host gets, or why it gets none.
void PlanGoalValues(const GoalSources& sources, Findings& findings, ProjectPlan& plan)
{
    if (sources.Ambient) {
        // Lowest code first, as the values are assigned.
        std::map<WideString, std::int32_t> codeOfGuid;
        for (const auto& [code, guids] : sources.Grouped) {
            for (const WideString& guid : guids) {
                // Insertion keeps the first code, so a GUID listed under codes 2 and 5 is planned
                // with 2. This has to agree with the order in which the initial values are
                // assigned.
                codeOfGuid.emplace(guid, code);
            }
        }
        const std::map<WideString, double> values =
            GoalValues::AssignInitialValues(sources.Grouped, sources.ExcelValues);
        for (const auto& [guid, value] : values) {
            PlannedGoal goal;
            goal.Guid = guid;
            // The lookup throws for an unknown GUID. It relies on the assigned values having no
            // GUID beyond those in the grouping they were made from.
            goal.Parameter = codeOfGuid.at(guid);
            goal.InitialValue = value;
            // The same lookup decides whether a goal is reported as having no value, so the plan's
            // source and that finding cannot disagree.
            goal.ExcelParameterType = GoalValues::FindInitialValueSource(sources.ExcelValues, goal.Parameter);
            plan.Goals.push_back(std::move(goal));
        }
    } else if (!sources.Grouped.empty()) {
        Message message;
        message << "the document has goals but no \"AmbientParameter\" / \"ExcelParameterCollection\" / "
                   "\"ExcelParameter\" levels: the host gets no goal values at all";
        findings.Add(CheckRule::NoAmbientParameters, WideString(), 0, message.Take());
    }
}

// A GUID text that the host's goal-values call cannot parse, or that denotes
// the GUID of an earlier goal.
void CheckParsedGoalGuid(const Node::NodeList& goalNodes, std::size_t i, const WideString& guid,
                         std::map<boost::uuids::uuid, std::size_t>& firstWithGuid, const WideString& path,
                         std::size_t line, Findings& findings)
{
    boost::uuids::uuid parsed{};
    // A text that cannot be parsed is reported and never recorded, so later goals are compared
    // only with GUIDs that did parse.
    if (!GoalValues::TryParseGuid(guid, parsed)) {
        Message message;
        message << "goal GUID text ";
        message.Quoted(guid);
        message << " is no GUID: the host's goal-values call fails on it";
        findings.Add(CheckRule::BadGoalGuid, path, line, message.Take());
        return;
    }
    // Compares parsed values, not texts, which finds one GUID written in two ways, such as in
    // upper and lower case. Identical texts do not get this far, because the caller has already
    // reported them.
    const auto same = firstWithGuid.emplace(parsed, i);
    if (same.second) {
        return;
    }
    const Node& first = goalNodes[same.first->second];
    CKivoString firstText;
    // The earlier text is read again from its node. It is known to be there, as a goal is recorded
    // only after its GUID has been read.
    first.GetValue(DocumentNames::Guid, firstText);
    Message message;
    message << "goal GUID texts ";
    message.Quoted(firstText.ToWideString());
    message << " (\"GoalInfo[" << same.first->second << "]\") and ";
    message.Quoted(guid);
    message << " denote one GUID: the host's goal-values call fails on them";
    findings.Add(CheckRule::DuplicateGoalGuid, path, line, message.Take());
}

// A goal whose parameter code no ambient Excel parameter present gives a
// value.
void CheckGoalHasValue(const GoalValues::ExcelParameterValues& excelValues, std::int32_t code, const WideString& guid,
                       const WideString& path, std::size_t line, Findings& findings)
{
    if (GoalValues::FindInitialValueSource(excelValues, code)) {
        return;
    }
    // An empty list means that no Excel parameter type can serve this code at all, which needs
    // other wording than a type that is merely absent from the document.
    const std::vector<std::int32_t>& types = GoalValues::PreferredExcelParameterTypes(code);
    Message message;
    if (types.empty()) {
        message << "goal ";
        message.Quoted(guid);
        message << " has parameter code " << static_cast<int>(code)
                << ", which no ambient Excel parameter gives a value: it starts at 0.0";
    } else {
        message << "no ambient Excel parameter of type";
        message << (types.size() == 1 ? " " : "s ");
        for (std::size_t t = 0; t < types.size(); ++t) {
            // Types 3 and 4 would read "types 3 or 4", a single type "type 3".
            message << (t == 0 ? "" : " or ") << static_cast<int>(types[t]);
        }
        message << " (for parameter code " << static_cast<int>(code) << ") is present: goal ";
        message.Quoted(guid);
        message << " starts at 0.0";
    }
    findings.Add(CheckRule::GoalWithoutValue, path, line, message.Take());
}

// Each "GoalInfo" in document order: left out, repeated, unparsable or
// without a value.
void CheckGoalNodes(const Node::NodeList& goalNodes, const ReadDiagnostics& read, const GoalSources& sources,
                    Findings& findings)
{
    const WideString listPath =
        StepPath(StepPath(WideStringView(), DocumentNames::ConvergenceOptions, 0), DocumentNames::GoalsInfo, 0);
    // Two maps for two kinds of repeat: the same text, and different texts for one GUID. Both keep
    // the index of the first goal, which the messages name.
    std::unordered_map<WideString, std::size_t> firstWithText;
    std::map<boost::uuids::uuid, std::size_t> firstWithGuid;
    for (std::size_t i = 0; i < goalNodes.size(); ++i) {
        const Node& node = goalNodes[i];
        const WideString path = StepPath(listPath, DocumentNames::GoalInfo, i);
        const std::size_t line = LineAt(read.GoalLines(), i);
        std::int32_t code = 0;
        CKivoString guidText;
        // Kept apart from the GUID test so that the message can say which value is missing. When
        // both are, it names the parameter.
        const bool hasCode = node.GetValue(DocumentNames::Parameter, code);
        if (!hasCode || !node.GetValue(DocumentNames::Guid, guidText)) {
            if (node.Values().size() == 0 && node.Arrays().size() == 0 && node.Children().size() == 0) {
                // A place that no element filled: the index gap says so.
                continue;
            }
            Message message;
            message << "the goal has " << (hasCode ? "no \"GUID\"" : "no \"Parameter\" that is an integer")
                    << ": it is left out of the goal values";
            findings.Add(CheckRule::GoalLeftOut, path, line, message.Take());
            continue;
        }
        const WideString guid = guidText.ToWideString();
        // Recorded before parsing, so a repeated text that is no GUID gives one finding for the
        // bad text and then one for each repeat, not the same complaint twice.
        const auto text = firstWithText.emplace(guid, i);
        if (!text.second) {
            Message message;
            message << "goal ";
            message.Quoted(guid);
            message << " has the GUID text of \"GoalInfo[" << text.first->second
                    << "]\": the host gets one value for both";
            findings.Add(CheckRule::DuplicateGoalGuid, path, line, message.Take());
            continue;
        }
        // Without the ambient levels the host gets no goal values, which has its own finding.
        // Parsing and value checks would add nothing, while goals left out or repeated are still
        // reported above.
        if (!sources.Ambient) {
            continue;
        }
        CheckParsedGoalGuid(goalNodes, i, guid, firstWithGuid, path, line, findings);
        CheckGoalHasValue(sources.ExcelValues, code, guid, path, line, findings);
    }
}

} // namespace

void CheckGoals(const CKivoProjectSettings& tree, const ReadDiagnostics& read, Findings& findings, ProjectPlan& plan)
{
    const Node* options = FirstChild(tree, DocumentNames::ConvergenceOptions);
    const Node* goalsInfo = options == nullptr ? nullptr : FirstChild(*options, DocumentNames::GoalsInfo);
    const Node::NodeList* goalNodes = goalsInfo == nullptr ? nullptr : ChildList(*goalsInfo, DocumentNames::GoalInfo);
    // A document without goals gives no findings and no planned goals, even if its ambient
    // parameters are missing.
    if (goalNodes == nullptr || goalNodes->empty()) {
        return;
    }
    // The goal-values entry's own steps give the plan.
    const GoalSources sources = ReadGoalSources(tree);
    // Runs before the single goals are checked, so a finding about the whole document comes ahead
    // of those about its goals.
    PlanGoalValues(sources, findings, plan);
    CheckGoalNodes(*goalNodes, read, sources, findings);
}

void CheckAdjusted(ProjectStatus status, const CKivoProjectSettings& adjusted, const WideString& outputPath,
                   const ReadDiagnostics& read, Findings& findings, ProjectPlan& plan)
{
    // The status's own line, and what it means for the write.
    const auto refused = [](ProjectStatus refusal) {
        return (Message() << NativeTandrelXmlConfig::Describe(refusal) << ": the write refuses the project").Take();
    };
    // The output path is judged only when the adjust step itself succeeded, so an earlier refusal
    // keeps its own status. The finding is added here, and the switch below then adds no second
    // one.
    if (status == ProjectStatus::Written && outputPath.find(WideChar(0)) != WideString::npos) {
        status = ProjectStatus::PathHoldsNul;
        findings.Add(CheckRule::OutputPathHoldsNul, WideString(), 0, refused(status));
    }
    // Stored after the path check, so the plan shows the status that decides the write and not
    // merely the adjust step's result.
    plan.Status = status;
    switch (status) {
    case ProjectStatus::NoFeaturesBC:
        findings.Add(CheckRule::NoFeaturesBC, WideString(), 0, refused(status));
        break;
    case ProjectStatus::NoConvergenceOptions:
        findings.Add(CheckRule::NoConvergenceOptions, WideString(), 0, refused(status));
        break;
    case ProjectStatus::NoBCList:
        // Said of the node that the finding's path names, not of the document.
        findings.Add(
            CheckRule::NoBCList, StepPath(WideStringView(), DocumentNames::FeaturesBC, 0), read.FeaturesLine(),
            (Message() << "the \"Features_BC\" node has no \"BC\" list: the write refuses the project").Take());
        break;
    case ProjectStatus::Written:
    case ProjectStatus::PathHoldsNul:
    case ProjectStatus::CannotOpenOutput:
    case ProjectStatus::OutputIncomplete:
        // Written, or found above; the adjust step gives no output failure.
        break;
    }
    // The end time is read from the adjusted tree, not the one that was loaded, and only if the
    // project is accepted and the run is transient. If the value is absent, the plan's entry is
    // left empty.
    if (status == ProjectStatus::Written && plan.Transient) {
        if (const Node* options = FirstChild(adjusted, DocumentNames::ConvergenceOptions)) {
            plan.MaxPhysTime = ValueText(*options, DocumentNames::MaxPhysTime);
        }
    }
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
