#include "config/ConfigurationSteps.h"
#include "settings/DocumentNames.h"

#include <boost/make_shared.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

// Type code text as the document holds it -> replacement value text.
using SubstitutionMap = std::map<WideString, WideString>;

// The "%f" form (six fixed decimals) that the Excel parameters carry, not
// the tree's 17 significant digits; the classic "%f" whatever the process's
// locales.
WideString FixedSixDecimals(double value)
{
    // "%f" of the largest double: 309 digits, the point and six decimals.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    static_cast<void>(error);
    return WideString(text, end);
}

// The time step's text: the "%f" form wherever it reads back as the same
// double, so the steps people use keep the text they always had; otherwise
// the tree's 17-digit form, as "%f" would turn 1e-7 into a zero step and
// 1.25e-5 into another one.
WideString TimeStepText(double timeStep)
{
    const WideString fixed = FixedSixDecimals(timeStep);
    double readBack = 0.0;
    const bool same = SettingsText::ToDouble(fixed, readBack) &&
                      (readBack == timeStep || (std::isnan(readBack) && std::isnan(timeStep)));
    return same ? fixed : SettingsText::FromDouble(timeStep);
}

// Judges every node by its own value elements: each node whose parse has
// begun keeps its own match, so a child's start does not clear its parent's
// match and a match never spills into the enclosing nodes.
class FindAndReplaceExcelParameters final : public CKivoProjectSettings::IFindAndReplaceExcelParameters {
public:
    FindAndReplaceExcelParameters(SubstitutionMap substitutions, TimeStepSubstituted substituted)
        : m_substitutions(std::move(substitutions)), m_substituted(std::move(substituted))
    {
    }

    void Find(const WideString& name, const WideString& value) override
    {
        if (m_open.empty() || m_open.back() != m_substitutions.end() || name != DocumentNames::ExcelParameterType) {
            return;
        }
        // The first matching type element of a node decides it.
        m_open.back() = m_substitutions.find(value);
    }

    void Replace(CKivoProjectSettings& node) override
    {
        if (m_open.empty()) {
            return;
        }
        const SubstitutionMap::const_iterator match = m_open.back();
        m_open.pop_back();
        if (match != m_substitutions.end()) {
            node.SetValue(DocumentNames::ExcelParameterValue, match->second);
            if (m_substituted) {
                m_substituted(node, match->second);
            }
        }
    }

    void Reset() override { m_open.push_back(m_substitutions.end()); }

private:
    const SubstitutionMap m_substitutions;
    const TimeStepSubstituted m_substituted;
    // One entry per open node, innermost last; end() = no match yet.
    std::vector<SubstitutionMap::const_iterator> m_open;
};

} // namespace

CKivoProjectSettings::CallbackPtr MakeTimeStepSubstitution(double timeStep, TimeStepSubstituted substituted)
{
    SubstitutionMap substitutions;
    substitutions.emplace(SettingsText::FromInteger(TimeStepExcelParameterType), TimeStepText(timeStep));
    return boost::make_shared<FindAndReplaceExcelParameters>(std::move(substitutions), std::move(substituted));
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
