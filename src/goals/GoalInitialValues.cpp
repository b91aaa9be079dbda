#include <tandrelxml/goals/GoalInitialValues.h>

#include "goals/detail/AmbientParameterTable.h"
#include "goals/detail/GoalGuidsByParameter.h"
#include "platform/wmembuf.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

std::map<WideString, double> CollectGoalInitialValues(const WideString& text)
{
    // Read in place, all of it (an embedded NUL does not end the text), and
    // without substitution: every value counts as written.
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    CKivoProjectSettings root;
    if (!root.Read(stream, CKivoProjectSettings::CallbackPtr())) {
        return {};
    }
    const GoalGuidsByParameter goals = GetGoalGuidsByParameter(root);
    return CollectAmbientValues(root, goals);
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
