/*
 * Gathers findings in the order they are reported and gives them out sorted by line. The shorter
 * Add looks up the rule's severity and passes on to the longer one, which does the storing.
 */
#include "check/Findings.h"

#include "check/RuleTable.h"

#include <algorithm>
#include <utility>

namespace Tessaly::CorvaneUtils::Check::Detail {

void Findings::Add(CheckRule rule, WideString path, std::size_t line, WideString message)
{
    Add(rule, SeverityOf(rule), std::move(path), line, std::move(message));
}

void Findings::Add(CheckRule rule, CheckSeverity severity, WideString path, std::size_t line, WideString message)
{
    CheckFinding finding;
    finding.Rule = rule;
    finding.Severity = severity;
    finding.Path = std::move(path);
    finding.Line = line;
    finding.Message = std::move(message);
    m_findings.push_back(std::move(finding));
}

std::vector<CheckFinding> Findings::Take()
{
    // Comparing lines alone is enough, because a stable sort leaves findings with equal lines in
    // the order added.
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.Line < b.Line; });
    return std::move(m_findings);
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
