/*
 * Reads the goal list out of a project's settings tree and groups the goals' GUID texts by
 * parameter code, keeping the list order within a code.
 */
#include "goals/detail/GoalGuidsByParameter.h"

#include "goals/detail/NestedChildren.h"
#include <tandrelxml/platform/CKivoString.h>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

GoalGuidsByParameter GetGoalGuidsByParameter(const CKivoProjectSettings& root)
{
    std::vector<CKivoProjectSettings> goalNodes;
    if (!GetNestedChildren(root, u"ConvergenceOptions", u"GoalsInfo", u"GoalInfo", goalNodes)) {
        return {};
    }
    return GroupGoalGuids(goalNodes);
}

GoalGuidsByParameter GroupGoalGuids(const std::vector<CKivoProjectSettings>& goalNodes)
{
    GoalGuidsByParameter goals;
    for (const CKivoProjectSettings& node : goalNodes) {
        std::int32_t parameter = 0;
        if (!node.GetValue(u"Parameter", parameter)) {
            continue;
        }
        CKivoString guid;
        if (!node.GetValue(u"GUID", guid)) {
            continue;
        }
        // operator[] creates the code's list on first use. It is reached only after both reads
        // succeed, so no code is left with an empty list.
        goals[parameter].push_back(guid.ToWideString());
    }
    return goals;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
