#include "check/ProjectRules.h"

#include "config/NodeMapIndex.h"
#include "goals/GoalValueSteps.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::CheckDetail {
namespace {

using NativeTandrelXmlConfig::PlannedBoundaryCondition;
using NativeTandrelXmlConfig::PlannedGoal;
using NativeTandrelXmlConfig::ProjectStatus;
using Node = CKivoProjectSettings;

const Node::NodeList* ChildList(const Node& node, const WideChar* name)
{
    const auto it = node.Children().find(name);
    return it == node.Children().end() ? nullptr : &it->second;
}

// Element 0 of the list, as GetChild takes it.
const Node* FirstChild(const Node& node, const WideChar* name)
{
    const Node::NodeList* list = ChildList(node, name);
    return list == nullptr || list->empty() ? nullptr : &list->front();
}

std::optional<WideString> ValueText(const Node& node, const WideChar* name)
{
    const auto it = node.Values().find(name);
    if (it == node.Values().end()) {
        return std::nullopt;
    }
    return it->second.str();
}

std::size_t LineAt(const std::vector<std::size_t>& lines, std::size_t index)
{
    return index < lines.size() ? lines[index] : 0;
}

WideString StepPath(WideStringView parent, WideStringView name, std::size_t index)
{
    WideString path(parent);
    AppendStep(path, name, static_cast<long long>(index));
    return path;
}

// A GUID text with what does not change the GUID taken out: braces,
// hyphens, whitespace and the case of its letters.
WideString GuidLetters(WideStringView text)
{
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

// Up to nine decimal digits: a 32-bit integer whatever they are, found
// without the full conversion, as face keys nearly always are.
bool IsShortDecimal(WideStringView word) noexcept
{
    if (word.empty() || word.size() > 9) {
        return false;
    }
    for (const WideChar c : word) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// The words of an integer array that the averaging node keeps: those
// before the first that is no 32-bit integer.
std::size_t KeptIntegerWords(const Node& bc, const WideChar* name, std::size_t& words)
{
    words = 0;
    const auto it = bc.Arrays().find(name);
    if (it == bc.Arrays().end()) {
        return 0;
    }
    words = it->second.size();
    std::size_t kept = 0;
    for (const Node::Text& word : it->second) {
        std::int32_t value = 0;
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
    for (const WideChar* name : {TANDREL_TEXT("Excluded_Faces_Keys"), TANDREL_TEXT("Faces_Keys")}) {
        std::size_t words = 0;
        const std::size_t kept = KeptIntegerWords(bc, name, words);
        if (kept == words) {
            continue;
        }
        const auto& array = bc.Arrays().find(name)->second;
        Message message;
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

void PlanCoupling(const CKivoProjectSettings& tree, const NativeNodeMap& nodeMap, const ReadDiagnostics& read,
                  Findings& findings, ProjectPlan* plan)
{
    const Node* feature = FirstChild(tree, TANDREL_TEXT("Features_BC"));
    const Node::NodeList* bcs = feature == nullptr ? nullptr : ChildList(*feature, TANDREL_TEXT("BC"));
    if (bcs == nullptr) {
        // The adjust step's verdict says so.
        return;
    }
    const WideString featurePath = StepPath(WideStringView(), TANDREL_TEXT("Features_BC"), 0);
    const auto pathOf = [&featurePath](std::size_t index) { return StepPath(featurePath, TANDREL_TEXT("BC"), index); };
    const auto lineOf = [&read](std::size_t index) { return LineAt(read.BCLines(), index); };

    // The averaging step's own selection, boundary condition by boundary
    // condition in document order, on views into the tree. What needs the
    // whole list (repeats of a GUID or of a node) is sorted out after it,
    // without a heap block per boundary condition.
    NativeTandrelXmlConfig::NodeMapIndex index(nodeMap);
    std::vector<WideStringView> guids;
    std::vector<std::optional<unsigned short>> nodeIds;
    std::vector<const WideString*> coupledKeys;
    std::vector<std::pair<unsigned short, std::size_t>> onNode;
    std::vector<std::pair<std::size_t, std::size_t>> byGuid; // hash, index
    guids.reserve(bcs->size());
    nodeIds.reserve(bcs->size());
    byGuid.reserve(bcs->size());
    const std::hash<WideStringView> hash;
    for (std::size_t i = 0; i < bcs->size(); ++i) {
        const Node& bc = (*bcs)[i];
        const WideStringView guid = NativeTandrelXmlConfig::GuidView(bc);
        guids.push_back(guid);
        nodeIds.emplace_back();
        if (const auto* entry = index.Take(guid)) {
            nodeIds.back() = entry->second;
            coupledKeys.push_back(&entry->first);
            onNode.emplace_back(entry->second, i);
            CheckFaceKeys(
                bc, [&pathOf, i] { return pathOf(i); }, lineOf(i), findings);
        }
        byGuid.emplace_back(hash(guid), i);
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
        findings.Add(CheckRule::SharedNode, pathOf(i), lineOf(i), message.Take());
    }

    std::sort(byGuid.begin(), byGuid.end(), [&guids](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        const int order = guids[a.second].compare(guids[b.second]);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    for (std::size_t k = 1, first = 0; k < byGuid.size(); ++k) {
        const std::size_t i = byGuid[k].second;
        if (byGuid[first].first != byGuid[k].first || guids[byGuid[first].second] != guids[i]) {
            first = k;
            continue;
        }
        const std::size_t firstIndex = byGuid[first].second;
        const bool coupled = nodeMap.count(WideString(guids[i])) != 0;
        Message message;
        message << "\"BC[" << i << "]\" has the GUID text of \"BC[" << firstIndex << "]\", ";
        message.Quoted(guids[i]);
        message << (coupled ? ": the node map couples only \"BC[" : ": a node map that names it couples only \"BC[")
                << firstIndex << "]\"";
        findings.Add(CheckRule::DuplicateBCGuid,
                     coupled ? NativeTandrelXmlConfig::CheckSeverity::Error
                             : NativeTandrelXmlConfig::CheckSeverity::Warning,
                     pathOf(i), lineOf(i), message.Take());
    }
    std::sort(coupledKeys.begin(), coupledKeys.end());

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
    if (!keys.empty()) {
        for (std::size_t i = 0; i < guids.size(); ++i) {
            byLetters.emplace(GuidLetters(guids[i]), i);
        }
    }
    const Node::NodeList* features = ChildList(tree, TANDREL_TEXT("Features_BC"));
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
            message.Quoted(guids[i]);
            message << ", the same GUID written otherwise (keys match exactly, code unit by code unit)";
            path = pathOf(i);
            line = lineOf(i);
        } else {
            // A boundary condition that the averaging step never looks at.
            for (std::size_t f = 1; features != nullptr && f < features->size() && path.empty(); ++f) {
                const Node::NodeList* later = ChildList((*features)[f], TANDREL_TEXT("BC"));
                for (std::size_t b = 0; later != nullptr && b < later->size(); ++b) {
                    if (NativeTandrelXmlConfig::GuidView((*later)[b]) == WideStringView(key->first)) {
                        path =
                            StepPath(StepPath(WideStringView(), TANDREL_TEXT("Features_BC"), f), TANDREL_TEXT("BC"), b);
                        message << "; only \"" << path << "\" has it, and the write looks only at \"Features_BC[0]\"";
                        break;
                    }
                }
            }
        }
        findings.Add(CheckRule::UnmatchedNodeKey, std::move(path), line, message.Take());
    }

    if (plan == nullptr) {
        return;
    }
    plan->BoundaryConditions.reserve(bcs->size());
    for (std::size_t i = 0; i < bcs->size(); ++i) {
        const Node& bc = (*bcs)[i];
        PlannedBoundaryCondition planned;
        planned.Index = i;
        planned.Path = pathOf(i);
        planned.Line = lineOf(i);
        planned.Guid = WideString(guids[i]);
        planned.Name = ValueText(bc, TANDREL_TEXT("Name"));
        planned.Type = ValueText(bc, TANDREL_TEXT("Type"));
        const auto faces = bc.Arrays().find(TANDREL_TEXT("Faces_Keys"));
        planned.FaceCount = faces == bc.Arrays().end() ? 0 : faces->second.size();
        planned.NodeId = nodeIds[i];
        plan->BoundaryConditions.push_back(std::move(planned));
    }
}

void CheckAlreadyConfigured(const CKivoProjectSettings& tree, const ReadDiagnostics& read, Findings& findings)
{
    const Node* container = FirstChild(tree, TANDREL_TEXT("TS_Averaging_Nodes"));
    if (container == nullptr) {
        return;
    }
    const Node::NodeList* nodes = ChildList(*container, TANDREL_TEXT("TS_Averaging_Node"));
    const std::size_t count = nodes == nullptr ? 0 : nodes->size();
    Message message;
    message << "the document already holds \"TS_Averaging_Nodes\" with " << count
            << (count == 1 ? " averaging node" : " averaging nodes");
    // Enough of the network nodes to tell which run wrote it.
    constexpr std::size_t NamedNodes = 8;
    for (std::size_t i = 0; i < count && i < NamedNodes; ++i) {
        message << (i == 0 ? (count == 1 ? " (network node " : " (network nodes ") : ", ");
        message.Quoted(ValueText((*nodes)[i], TANDREL_TEXT("Node_id")).value_or(WideString()));
    }
    message << (count > NamedNodes ? ", ...)"
                : count > 0        ? ")"
                                   : "")
            << ": it looks like a configuration file written before; the boundary conditions of those nodes are no "
               "longer in the \"BC\" list, so they cannot be coupled again, and the write replaces the averaging "
               "nodes with this run's";
    findings.Add(CheckRule::AlreadyConfigured, StepPath(WideStringView(), TANDREL_TEXT("TS_Averaging_Nodes"), 0),
                 read.AveragingNodesLine(), message.Take());
}

void CheckTimeStepPlaced(const ReadDiagnostics& read, Findings& findings, const ProjectPlan& plan)
{
    if (!plan.Transient || !plan.TimeSteps.empty()) {
        return;
    }
    Message message;
    message << "no node has an \"ExcelParameterType\" of exactly \"1077\": the project keeps its own time step";
    const auto& nearMisses = read.TypeNearMisses();
    for (std::size_t i = 0; i < nearMisses.size() && i < 3; ++i) {
        message << (i == 0 ? "; " : ", ") << "\"" << nearMisses[i].Path << "\" has ";
        message.Quoted(nearMisses[i].Text);
        message << " (line " << nearMisses[i].Line << ")";
    }
    if (!nearMisses.empty()) {
        message << (nearMisses.size() == 1 ? ", which does not count" : ", which do not count");
    }
    const WideString path = nearMisses.empty() ? WideString() : nearMisses.front().Path;
    const std::size_t line = nearMisses.empty() ? 0 : nearMisses.front().Line;
    findings.Add(CheckRule::NoTimeStepParameter, path, line, message.Take());
}

void PlanGoals(const CKivoProjectSettings& tree, const ReadDiagnostics& read, Findings& findings, ProjectPlan& plan)
{
    const Node* options = FirstChild(tree, TANDREL_TEXT("ConvergenceOptions"));
    const Node* goalsInfo = options == nullptr ? nullptr : FirstChild(*options, TANDREL_TEXT("GoalsInfo"));
    const Node::NodeList* goalNodes = goalsInfo == nullptr ? nullptr : ChildList(*goalsInfo, TANDREL_TEXT("GoalInfo"));
    if (goalNodes == nullptr || goalNodes->empty()) {
        return;
    }
    const WideString listPath =
        StepPath(StepPath(WideStringView(), TANDREL_TEXT("ConvergenceOptions"), 0), TANDREL_TEXT("GoalsInfo"), 0);

    // The goal-values entry's own steps give the plan.
    const GoalValues::GoalGuidsByParameter grouped = GoalValues::GetGoalGuidsByParameter(tree);
    std::vector<CKivoProjectSettings> excelNodes;
    const bool ambient =
        GoalValues::GetNestedChildren(tree, TANDREL_TEXT("AmbientParameter"), TANDREL_TEXT("ExcelParameterCollection"),
                                      TANDREL_TEXT("ExcelParameter"), excelNodes);
    const GoalValues::ExcelParameterValues excelValues =
        ambient ? GoalValues::GetExcelParameterValues(excelNodes) : GoalValues::ExcelParameterValues();
    if (ambient) {
        // Lowest code first, as the values are assigned.
        std::map<WideString, std::int32_t> codeOfGuid;
        for (const auto& [code, guids] : grouped) {
            for (const WideString& guid : guids) {
                codeOfGuid.emplace(guid, code);
            }
        }
        const std::map<WideString, double> values = GoalValues::AssignInitialValues(grouped, excelValues);
        for (const auto& [guid, value] : values) {
            PlannedGoal goal;
            goal.Guid = guid;
            goal.Parameter = codeOfGuid.at(guid);
            goal.InitialValue = value;
            goal.ExcelParameterType = GoalValues::FindInitialValueSource(excelValues, goal.Parameter);
            plan.Goals.push_back(std::move(goal));
        }
    } else if (!grouped.empty()) {
        Message message;
        message << "the document has goals but no \"AmbientParameter\" / \"ExcelParameterCollection\" / "
                   "\"ExcelParameter\" levels: the host gets no goal values at all";
        findings.Add(CheckRule::NoAmbientParameters, WideString(), 0, message.Take());
    }

    std::unordered_map<WideString, std::size_t> firstWithText;
    std::map<boost::uuids::uuid, std::size_t> firstWithGuid;
    for (std::size_t i = 0; i < goalNodes->size(); ++i) {
        const Node& node = (*goalNodes)[i];
        const WideString path = StepPath(listPath, TANDREL_TEXT("GoalInfo"), i);
        const std::size_t line = LineAt(read.GoalLines(), i);
        std::int32_t code = 0;
        CKivoString guidText;
        const bool hasCode = node.GetValue(TANDREL_TEXT("Parameter"), code);
        if (!hasCode || !node.GetValue(TANDREL_TEXT("GUID"), guidText)) {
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
        if (!ambient) {
            continue;
        }
        boost::uuids::uuid parsed{};
        if (!GoalValues::TryParseGuid(guid, parsed)) {
            Message message;
            message << "goal GUID text ";
            message.Quoted(guid);
            message << " is no GUID: the host's goal-values call fails on it";
            findings.Add(CheckRule::BadGoalGuid, path, line, message.Take());
        } else {
            const auto same = firstWithGuid.emplace(parsed, i);
            if (!same.second) {
                const Node& first = (*goalNodes)[same.first->second];
                CKivoString firstText;
                first.GetValue(TANDREL_TEXT("GUID"), firstText);
                Message message;
                message << "goal GUID texts ";
                message.Quoted(firstText.ToWideString());
                message << " (\"GoalInfo[" << same.first->second << "]\") and ";
                message.Quoted(guid);
                message << " denote one GUID: the host's goal-values call fails on them";
                findings.Add(CheckRule::DuplicateGoalGuid, path, line, message.Take());
            }
        }
        if (!GoalValues::FindInitialValueSource(excelValues, code)) {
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
                    message << (t == 0 ? "" : " or ") << static_cast<int>(types[t]);
                }
                message << " (for parameter code " << static_cast<int>(code) << ") is present: goal ";
                message.Quoted(guid);
                message << " starts at 0.0";
            }
            findings.Add(CheckRule::GoalWithoutValue, path, line, message.Take());
        }
    }
}

void PlanAdjusted(ProjectStatus status, const CKivoProjectSettings& adjusted, const WideString& outputPath,
                  const ReadDiagnostics& read, Findings& findings, ProjectPlan& plan)
{
    if (status == ProjectStatus::Written && outputPath.find(WideChar(0)) != WideString::npos) {
        status = ProjectStatus::PathHoldsNul;
        findings.Add(CheckRule::OutputPathHoldsNul, WideString(), 0,
                     (Message() << "the output path holds a NUL code unit: the write refuses the project").Take());
    }
    plan.Status = status;
    switch (status) {
    case ProjectStatus::NoFeaturesBC:
        findings.Add(CheckRule::NoFeaturesBC, WideString(), 0,
                     (Message() << "the document has no \"Features_BC\" node: the write refuses the project").Take());
        break;
    case ProjectStatus::NoBCList:
        findings.Add(
            CheckRule::NoBCList, StepPath(WideStringView(), TANDREL_TEXT("Features_BC"), 0), read.FeaturesLine(),
            (Message() << "the \"Features_BC\" node has no \"BC\" list: the write refuses the project").Take());
        break;
    case ProjectStatus::NoConvergenceOptions:
        findings.Add(CheckRule::NoConvergenceOptions, WideString(), 0,
                     (Message() << "the document of a transient run has no \"ConvergenceOptions\" node: the write "
                                   "refuses the project")
                         .Take());
        break;
    default:
        break;
    }
    if (status == ProjectStatus::Written && plan.Transient) {
        if (const Node* options = FirstChild(adjusted, TANDREL_TEXT("ConvergenceOptions"))) {
            plan.MaxPhysTime = ValueText(*options, TANDREL_TEXT("MaxPhysTime"));
        }
    }
}

} // namespace Tessaly::CorvaneUtils::CheckDetail
