/*
 * Gives goal GUIDs their initial values from a project's ambient parameters. CollectAmbientValues
 * fetches the Excel parameter nodes, GetExcelParameterValues reduces them to one value per type,
 * and AssignInitialValues resolves each goal code through FindInitialValue, which consults the
 * fixed candidate table.
 */
#include "goals/detail/AmbientParameterTable.h"

#include "goals/detail/NestedChildren.h"

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

const AmbientParameterCandidates& AmbientParameterTable()
{
    // Built once, on first use; a caller arriving meanwhile waits, and a
    // build that throws leaves it for the next call to try again.
    static const AmbientParameterCandidates table{
        {0, {3, 0}}, {1, {1}}, {11, {400, 1}}, {17, {4, 0}}, {18, {0}}, {44, {100}}, {45, {101}}, {46, {102}},
    };
    return table;
}

ExcelParameterValues GetExcelParameterValues(const std::vector<CKivoProjectSettings>& nodes)
{
    ExcelParameterValues values;
    for (const CKivoProjectSettings& node : nodes) {
        std::int32_t type = 0;
        if (!node.GetValue(u"ExcelParameterType", type)) {
            continue;
        }
        double value = 0.0;
        if (!node.GetValue(u"ExcelParameterValue", value)) {
            continue;
        }
        // emplace leaves an existing entry alone: two nodes of type 3 with values 1.5 and 2.0 give
        // 1.5.
        values.emplace(type, value);
    }
    return values;
}

double FindInitialValue(const ExcelParameterValues& excelValues, std::int32_t goalParameter)
{
    const AmbientParameterCandidates& table = AmbientParameterTable();
    const auto entry = table.find(goalParameter);
    if (entry == table.end()) {
        return 0.0;
    }
    // The list order decides. Code 11 has {400, 1}, so type 1 counts only while 400 is absent; a
    // 400 that is present with value 0.0 still ends the search.
    for (const std::int32_t candidate : entry->second) {
        const auto found = excelValues.find(candidate);
        if (found != excelValues.end()) {
            return found->second;
        }
    }
    return 0.0;
}

std::map<WideString, double> AssignInitialValues(const GoalGuidsByParameter& goals,
                                                 const ExcelParameterValues& excelValues)
{
    std::map<WideString, double> result;
    for (const auto& [goalParameter, guidTexts] : goals) {
        const double value = FindInitialValue(excelValues, goalParameter);
        for (const WideString& guidText : guidTexts) {
            // Codes come in ascending order and emplace does not overwrite, so a GUID listed under
            // codes 1 and 11 keeps the value of code 1.
            result.emplace(guidText, value);
        }
    }
    return result;
}

std::map<WideString, double> CollectAmbientValues(const CKivoProjectSettings& root, const GoalGuidsByParameter& goals)
{
    std::vector<CKivoProjectSettings> excelNodes;
    if (!GetNestedChildren(root, u"AmbientParameter", u"ExcelParameterCollection", u"ExcelParameter", excelNodes)) {
        return {};
    }
    return AssignInitialValues(goals, GetExcelParameterValues(excelNodes));
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
