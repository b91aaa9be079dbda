/*
 * Builds the text of a Graphviz digraph from checked projects and their node maps.
 * FormatCouplingDot owns three accumulators that AppendCluster fills for one project after
 * another: the cluster goes straight into the dot text, while the edges to network nodes and the
 * set of node numbers are held back until the clusters are closed. Node ids are built from fixed
 * words and numbers alone; the documents' texts go through Label, which escapes them for dot.
 */
#include "CouplingGraph.h"

#include "check/NearGuid.h"
#include "config/ConfigurationSteps.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <set>

namespace TandrelTool {

using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap;
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;
namespace NativeTandrelXmlConfig = Tessaly::CorvaneUtils::NativeTandrelXmlConfig;

// A text without braces, hyphens and case, as a GUID's digits are.
WideString GuidLetters(WideStringView text)
{
    // Only ASCII capitals are folded and other characters are kept, so a text that is no GUID
    // still gives something to compare: "{AB-1}" becomes "ab1".
    WideString letters;
    for (const WideChar c : text) {
        if (c != u'{' && c != u'}' && c != u'-') {
            letters.push_back(c >= u'A' && c <= u'Z' ? static_cast<WideChar>(c - u'A' + u'a') : c);
        }
    }
    return letters;
}

// True for either half of a pair. AppendDotText asks only after it has ruled out a complete pair,
// so there it means an unpaired one.
bool IsSurrogate(WideChar unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// A label's text inside dot's double quotes: quotes and backslashes
// escaped (dot would take "\N" or "\l" for its own escapes), "&" as an
// entity (dot reads entities in labels), controls as spaces and an unpaired
// surrogate as the text "\uXXXX", since dot wants valid UTF-8.
void AppendDotText(std::string& dot, WideStringView text)
{
    // Plain text gathers here and is encoded in one go. A branch that writes to `dot` itself must
    // flush first, or its output would land before the text that precedes it.
    WideString run;
    const auto flush = [&] {
        dot += Utf8::EncodeCodePoints(run);
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const WideChar unit = text[i];
        // The bound is tested before the next unit is read, so a high surrogate that ends the text
        // counts as unpaired.
        const bool pair =
            unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            run.append(text.data() + i, 2);
            ++i;
        } else if (IsSurrogate(unit)) {
            static const char HexDigits[] = "0123456789ABCDEF";
            flush();
            // Two backslashes reach dot, which shows one. The hex digits follow from the highest
            // down: 0xD83D gives D, 8, 3, D.
            dot += "\\\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                dot.push_back(HexDigits[(unit >> static_cast<unsigned>(shift)) & 0xFu]);
            }
        } else if (unit == u'"' || unit == u'\\') {
            flush();
            dot += '\\';
            dot += static_cast<char>(unit);
        } else if (unit == u'&') {
            flush();
            dot += "&amp;";
        } else {
            run.push_back(unit < 0x20 || unit == 0x7F ? u' ' : unit);
        }
    }
    flush();
}

// A label of lines, each a text of the document or of ours.
class Label {
public:
    Label& Line(WideStringView text)
    {
        // dot's own line break is added outside AppendDotText, which would double its backslash.
        // An empty text as the first line leaves m_text empty, so the next line takes its place.
        if (!m_text.empty()) {
            m_text += "\\n";
        }
        AppendDotText(m_text, text);
        return *this;
    }
    // Each byte becomes one unit, so only ASCII comes through unchanged.
    Label& Line(const std::string& ascii) { return Line(WideString(ascii.begin(), ascii.end())); }

    std::string Quoted() const { return "\"" + m_text + "\""; }

private:
    std::string m_text;
};

// Holds no project number: projects that couple to the same network node share one id, and their
// edges meet there.
std::string NetworkNode(unsigned id)
{
    return "\"network node " + std::to_string(id) + "\"";
}

// The project number keeps two projects apart, and `kind` keeps a boundary condition from a key of
// the same index: "project 1 bc 0" and "project 1 key 0".
std::string ProjectNode(std::size_t project, const char* kind, std::size_t index)
{
    return "\"project " + std::to_string(project) + " " + kind + " " + std::to_string(index) + "\"";
}

constexpr const char* Uncoupled = "style=dashed, color=gray45, fontcolor=gray45";
constexpr const char* Unmatched = "style=dashed, color=red3, fontcolor=red3";
constexpr const char* UnmatchedKey = "style=\"filled,dashed\", color=red3, fillcolor=mistyrose, fontcolor=red3";

// The boundary condition a key that matches none nearly names: the same
// GUID written otherwise, or one slip of the keyboard away from its GUID.
const Check::PlannedBoundaryCondition* NearlyMatched(const Check::ProjectPlan& plan, const WideString& key)
{
    // A key that GuidDigits cannot read is compared by its bare letters, so that a mistyped GUID
    // can still be found near. The first boundary condition that fits wins; one whose own GUID
    // gives no digits is passed over.
    const auto keyDigits = NativeTandrelXmlConfig::GuidDigits(key);
    const WideString keyLetters = keyDigits ? *keyDigits : GuidLetters(key);
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        const auto digits = NativeTandrelXmlConfig::GuidDigits(bc.Guid);
        if (digits && (*digits == keyLetters || Check::Detail::IsOneSlipApart(keyLetters, *digits))) {
            return &bc;
        }
    }
    return nullptr;
}

// Boundary conditions come first, since `coupledGuids` must be complete before the node map's keys
// can be told apart as matched or not. `p` counts from 1. Both pointers in `coupled` must be set:
// they are dereferenced without a test.
void AppendCluster(std::string& dot, std::size_t p, const CoupledProject& coupled, std::string& edges,
                   std::set<unsigned>& nodes)
{
    const Check::ProjectPlan& plan = coupled.Project->Result.Plan;
    Label title;
    if (plan.ProjectName) {
        title.Line(*plan.ProjectName);
    }
    title.Line(PathText(coupled.Project->Settings));
    if (plan.Status != Check::ProjectStatus::Written) {
        title.Line(std::string("write refuses it: ") +
                   Tessaly::CorvaneUtils::NativeTandrelXmlConfig::Describe(plan.Status));
    }
    dot += "  subgraph \"cluster project " + std::to_string(p) + "\" {\n    label=" + title.Quoted() + ";\n";
    if (plan.Status != Check::ProjectStatus::Written) {
        dot += "    color=red3; fontcolor=red3;\n";
    }
    std::set<WideString> coupledGuids;
    for (const Check::PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        Label label;
        label.Line("BC[" + std::to_string(bc.Index) + "]").Line(bc.Guid);
        if (bc.Name || bc.Type) {
            WideString nameAndType = bc.Name.value_or(WideString());
            if (bc.Type) {
                // Name "inlet" and type "Flow" give "inlet (Flow)"; the type alone gives "(Flow)".
                nameAndType += (bc.Name ? TANDREL_TEXT(" (") : TANDREL_TEXT("(")) + *bc.Type + TANDREL_TEXT(")");
            }
            label.Line(nameAndType);
        }
        label.Line(std::to_string(bc.FaceCount) + (bc.FaceCount == 1 ? " face" : " faces"));
        const std::string id = ProjectNode(p, "bc", bc.Index);
        if (bc.NodeId) {
            // The document's exact text is kept, so a key that spells the same GUID otherwise
            // still turns up among the unmatched below and is sorted out there.
            coupledGuids.insert(bc.Guid);
            nodes.insert(*bc.NodeId);
            dot += "    " + id + " [label=" + label.Quoted() + "];\n";
            // Held back for the end of the graph: dot puts a node into the subgraph that mentions
            // it, so written here the edge would draw the network node inside this cluster.
            edges += "  " + id + " -> " + NetworkNode(*bc.NodeId) + ";\n";
        } else {
            label.Line("not coupled: left as it is");
            dot += "    " + id + " [label=" + label.Quoted() + ", " + Uncoupled + "];\n";
        }
    }
    // The keys in text order, whatever the map's own.
    std::vector<const NativeNodeMap::value_type*> unmatched;
    for (const auto& entry : *coupled.NodeMap) {
        if (coupledGuids.count(entry.first) == 0) {
            unmatched.push_back(&entry);
        }
    }
    std::sort(unmatched.begin(), unmatched.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::size_t key = 0;
    for (const auto* entry : unmatched) {
        const WideString& guid = entry->first;
        const unsigned short nodeId = entry->second;
        const Check::PlannedBoundaryCondition* near = NearlyMatched(plan, guid);
        // A near boundary condition may be only one slip away, so the digits must be equal as
        // well. NearlyMatched returns only boundary conditions with readable digits, so a key
        // without digits cannot pass.
        if (coupled.MatchGuids && near != nullptr && near->NodeId == nodeId &&
            NativeTandrelXmlConfig::GuidDigits(guid) == NativeTandrelXmlConfig::GuidDigits(near->Guid)) {
            continue; // taken as that boundary condition's text: its edge is drawn
        }
        Label label;
        label.Line("node-map key").Line(guid).Line("matches no boundary condition");
        // Counts only the keys that are drawn, so the ids run from 0 without gaps.
        const std::string id = ProjectNode(p, "key", key++);
        nodes.insert(nodeId);
        dot += "    " + id + " [shape=note, label=" + label.Quoted() + ", " + UnmatchedKey + "];\n";
        edges += "  " + id + " -> " + NetworkNode(nodeId) + " [label=\"not coupled\", " + Unmatched + "];\n";
        if (near != nullptr) {
            // Both ends lie in this cluster, so the edge can be written inside it.
            // constraint=false keeps it from shifting the ranks of the nodes it joins.
            dot += "    " + id + " -> " + ProjectNode(p, "bc", near->Index) + " [label=\"nearly\", " + Unmatched +
                   ", constraint=false];\n";
        }
    }
    dot += "  }\n";
}

} // namespace

std::string FormatCouplingDot(const std::vector<CoupledProject>& projects)
{
    std::string dot = "digraph coupling {\n"
                      "  graph [rankdir=LR, fontname=\"Helvetica\"];\n"
                      "  node [shape=box, fontname=\"Helvetica\"];\n"
                      "  edge [fontname=\"Helvetica\"];\n";
    std::string edges;
    std::set<unsigned> nodes;
    for (std::size_t p = 0; p < projects.size(); ++p) {
        AppendCluster(dot, p + 1, projects[p], edges, nodes);
    }
    dot += "  subgraph network {\n    rank=same;\n";
    // The set gives each node once and in numeric order, however many projects name it.
    for (const unsigned id : nodes) {
        dot += "    " + NetworkNode(id) + " [shape=ellipse];\n";
    }
    dot += "  }\n" + edges + "}\n";
    return dot;
}

} // namespace TandrelTool
