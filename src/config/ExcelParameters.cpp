#include "config/ConfigurationSteps.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

constexpr int TimeStepExcelParameterType = 1077;
constexpr const WideChar* ExcelParameterTypeName = u"ExcelParameterType";
constexpr const WideChar* ExcelParameterValueName = u"ExcelParameterValue";

// Type code text as the document holds it -> replacement value text.
using SubstitutionMap = std::map<WideString, WideString>;

// The "%f" form (six fixed decimals) that the Excel parameters carry, not
// the tree's 17 significant digits. Formatted while a root holds LC_NUMERIC
// at "C", so the separator is a point.
WideString FixedSixDecimals(double value)
{
    const int length = std::snprintf(nullptr, 0, "%f", value);
    if (length <= 0) {
        return WideString();
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", value);
    text.resize(static_cast<std::size_t>(length));
    return Text::Widen(text);
}

// Judges every node by its own value elements: each node whose parse has
// begun keeps its own match, so a child's start does not clear its parent's
// match and a match never spills into the enclosing nodes.
class FindAndReplaceExcelParameters final : public CKivoProjectSettings::IFindAndReplaceExcelParameters {
public:
    explicit FindAndReplaceExcelParameters(SubstitutionMap substitutions) : m_substitutions(std::move(substitutions)) {}

    void Find(const WideString& name, const WideString& value) override
    {
        if (m_open.empty() || m_open.back() != m_substitutions.end() || name != ExcelParameterTypeName) {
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
            node.SetValue(ExcelParameterValueName, match->second);
        }
    }

    void Reset() override { m_open.push_back(m_substitutions.end()); }

private:
    const SubstitutionMap m_substitutions;
    // One entry per open node, innermost last; end() = no match yet.
    std::vector<SubstitutionMap::const_iterator> m_open;
};

} // namespace

CKivoProjectSettings::CallbackPtr MakeTimeStepSubstitution(double timeStep)
{
    SubstitutionMap substitutions;
    substitutions.emplace(Text::Widen(std::to_string(TimeStepExcelParameterType)), FixedSixDecimals(timeStep));
    return boost::make_shared<FindAndReplaceExcelParameters>(std::move(substitutions));
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
