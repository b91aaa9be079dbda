/*
 * Works out a starting value for each goal of a project document, keyed by the goal's GUID text.
 * CollectGoalInitialValues reads the text into a settings tree, groups the GUIDs by goal parameter
 * code, collects the Excel parameter values by type, and joins the two through a fixed table of
 * preferred types. The lists are read inside the tree, so the tree must outlive the pointers to
 * them. A missing level gives an empty result, while a goal without a matching value gets 0.0.
 */
#include <tandrelxml/goals/GoalInitialValues.h>

#include "goals/GoalValueSteps.h"
#include "platform/wmembuf.h"
#include "settings/DocumentNames.h"
#include <tandrelxml/platform/CKivoString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/uuid/string_generator.hpp>

#include <stdexcept>
#include <string>

namespace Tessaly::CorvaneUtils {

namespace GoalValues {
namespace {

// Goal parameter code -> Excel parameter type codes that supply its initial
// value, most preferred first. The two columns are different code spaces.
using AmbientParameterCandidates = std::map<std::int32_t, std::vector<std::int32_t>>;

const AmbientParameterCandidates& AmbientParameterTable()
{
    // Built once, on first use; a caller arriving meanwhile waits, and a
    // build that throws leaves it for the next call to try again.
    static const AmbientParameterCandidates Table{
        {0, {3, 0}}, {1, {1}}, {11, {400, 1}}, {17, {4, 0}}, {18, {0}}, {44, {100}}, {45, {101}}, {46, {102}},
    };
    return Table;
}

GoalGuidsByParameter GroupGoalGuids(const CKivoProjectSettings::NodeList& goalNodes)
{
    GoalGuidsByParameter goals;
    for (const CKivoProjectSettings& node : goalNodes) {
        std::int32_t parameter = 0;
        if (!node.GetValue(DocumentNames::Parameter, parameter)) {
            continue;
        }
        CKivoString guid;
        if (!node.GetValue(DocumentNames::Guid, guid)) {
            continue;
        }
        // The code's entry is created only here, after both reads have succeeded, so no code ends
        // up with an empty GUID list.
        goals[parameter].push_back(guid.ToWideString());
    }
    return goals;
}

double FindInitialValue(const ExcelParameterValues& excelValues, std::int32_t goalParameter)
{
    const std::optional<std::int32_t> source = FindInitialValueSource(excelValues, goalParameter);
    // at cannot throw here, because a source is returned only when excelValues holds it. The
    // caller cannot tell a stored 0.0 from the fallback.
    return source ? excelValues.at(*source) : 0.0;
}

template <class Nodes> ExcelParameterValues ExcelValuesOf(const Nodes& nodes)
{
    ExcelParameterValues values;
    for (const CKivoProjectSettings& node : nodes) {
        std::int32_t type = 0;
        if (!node.GetValue(DocumentNames::ExcelParameterType, type)) {
            continue;
        }
        double value = 0.0;
        if (!node.GetValue(DocumentNames::ExcelParameterValue, value)) {
            continue;
        }
        // emplace keeps an existing entry, so the first usable node wins. A node whose value did
        // not convert was skipped above and does not block a later one of the same type.
        values.emplace(type, value);
    }
    return values;
}

// Element 0 of the list, as GetChild takes it; none when the list is
// missing or empty.
const CKivoProjectSettings* FirstChild(const CKivoProjectSettings& node, const WideChar* name)
{
    const auto it = node.Children().find(name);
    return it == node.Children().end() || it->second.empty() ? nullptr : &it->second.front();
}

} // namespace

std::optional<std::int32_t> FindInitialValueSource(const ExcelParameterValues& excelValues, std::int32_t goalParameter)
{
    // The table's order decides, not the document's: goal code 0 has the candidates 3, then 0, so
    // values for both give 3, and a value for 0 alone gives 0.
    for (const std::int32_t candidate : PreferredExcelParameterTypes(goalParameter)) {
        if (excelValues.count(candidate) != 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

const std::vector<std::int32_t>& PreferredExcelParameterTypes(std::int32_t goalParameter)
{
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::vector<std::int32_t> None;
    const AmbientParameterCandidates& table = AmbientParameterTable();
    const auto entry = table.find(goalParameter);
    return entry == table.end() ? None : entry->second;
}

bool TryParseGuid(WideStringView text, boost::uuids::uuid& guid)
{
    // A GUID is ASCII; any other code unit already makes it none.
    std::string narrow;
    if (!Text::NarrowAscii(text, narrow)) {
        return false;
    }
    try {
        // The generator throws on malformed text before the assignment happens, so guid keeps its
        // old value on failure.
        guid = boost::uuids::string_generator()(narrow);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

const CKivoProjectSettings::NodeList* FindNestedList(const CKivoProjectSettings& root, const WideChar* outer,
                                                     const WideChar* inner, const WideChar* listName)
{
    const CKivoProjectSettings* outerNode = FirstChild(root, outer);
    const CKivoProjectSettings* innerNode = outerNode == nullptr ? nullptr : FirstChild(*outerNode, inner);
    if (innerNode == nullptr) {
        return nullptr;
    }
    // Only the two outer levels need a node to descend into; an empty last list is still returned,
    // not reported as missing.
    const auto it = innerNode->Children().find(listName);
    return it == innerNode->Children().end() ? nullptr : &it->second;
}

bool GetNestedChildren(const CKivoProjectSettings& root, const WideChar* outer, const WideChar* inner,
                       const WideChar* listName, std::vector<CKivoProjectSettings>& children)
{
    const CKivoProjectSettings::NodeList* list = FindNestedList(root, outer, inner, listName);
    if (list == nullptr) {
        return false;
    }
    // Replaced only on success; on false the caller's vector stays as it was.
    children = list->ToVector();
    return true;
}

GoalGuidsByParameter GetGoalGuidsByParameter(const CKivoProjectSettings& root)
{
    const CKivoProjectSettings::NodeList* goalNodes =
        FindNestedList(root, DocumentNames::ConvergenceOptions, DocumentNames::GoalsInfo, DocumentNames::GoalInfo);
    return goalNodes == nullptr ? GoalGuidsByParameter() : GroupGoalGuids(*goalNodes);
}

ExcelParameterValues GetExcelParameterValues(const std::vector<CKivoProjectSettings>& nodes)
{
    return ExcelValuesOf(nodes);
}

ExcelParameterValues GetExcelParameterValues(const CKivoProjectSettings::NodeList& nodes)
{
    return ExcelValuesOf(nodes);
}

std::map<WideString, double> AssignInitialValues(const GoalGuidsByParameter& goals,
                                                 const ExcelParameterValues& excelValues)
{
    std::map<WideString, double> result;
    for (const auto& [goalParameter, guidTexts] : goals) {
        const double value = FindInitialValue(excelValues, goalParameter);
        for (const WideString& guidText : guidTexts) {
            // Codes come in ascending order and emplace ignores a key already present, so a GUID
            // text listed under codes 0 and 17 keeps the value for 0. Two spellings of one GUID
            // make two entries.
            result.emplace(guidText, value);
        }
    }
    return result;
}

std::map<WideString, double> CollectAmbientValues(const CKivoProjectSettings& root, const GoalGuidsByParameter& goals)
{
    const CKivoProjectSettings::NodeList* excelNodes = FindNestedList(
        root, DocumentNames::AmbientParameter, DocumentNames::ExcelParameterCollection, DocumentNames::ExcelParameter);
    if (excelNodes == nullptr) {
        return {};
    }
    // A list that is present but holds no usable node still gets here, and every goal then
    // receives 0.0.
    return AssignInitialValues(goals, GetExcelParameterValues(*excelNodes));
}

} // namespace GoalValues

std::map<WideString, double> NativeTandrelXmlConfig::CollectGoalInitialValues(const WideString& text)
{
    // The root switches LC_NUMERIC; the host's locale must be back after it.
    NumericLocaleCheck locale;
    // The lambda's scope ends the root's life before Confirm runs below. A failed read returns
    // only from the lambda, so Confirm runs then too.
    std::map<WideString, double> values = [&text]() -> std::map<WideString, double> {
        // Read in place, all of it (an embedded NUL does not end the text),
        // and without substitution: every value counts as written.
        wmembuf buffer(text.data(), text.data() + text.size());
        WideIStream stream(&buffer);
        CKivoProjectSettings root;
        if (!root.Read(stream, CKivoProjectSettings::CallbackPtr())) {
            return {};
        }
        const GoalValues::GoalGuidsByParameter goals = GoalValues::GetGoalGuidsByParameter(root);
        return GoalValues::CollectAmbientValues(root, goals);
    }();
    locale.Confirm();
    return values;
}

} // namespace Tessaly::CorvaneUtils
