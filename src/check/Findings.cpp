/*
 * Gathers findings as rules report them, filters them on entry when only those shown on a write
 * are wanted, and hands them over sorted by line.
 */
#include "check/Findings.h"

#include "check/RuleTable.h"

#include <algorithm>
#include <utility>

namespace Tessaly::CorvaneUtils::Check::Detail {

namespace {

// Both conditions must hold, so even an error is left out when its rule belongs to the goals
// topic.
bool ShownOnWrite(CheckRule rule, CheckSeverity severity) noexcept
{
    return severity != CheckSeverity::Note && TopicOf(rule) != CheckTopic::Goals;
}

} // namespace

bool Findings::Wants(CheckRule rule) const noexcept
{
    // A rule given another severity than its own (DuplicateBCGuid) is never
    // a note.
    return !m_writeShownOnly || ShownOnWrite(rule, SeverityOf(rule));
}

void Findings::Add(CheckRule rule, WideString path, std::size_t line, WideString message)
{
    Add(rule, SeverityOf(rule), std::move(path), line, std::move(message));
}

void Findings::Add(CheckRule rule, CheckSeverity severity, WideString path, std::size_t line, WideString message)
{
    // Judges by the severity passed in, not the rule's own, so one rule can be kept in one call
    // and dropped in another.
    if (m_writeShownOnly && !ShownOnWrite(rule, severity)) {
        return;
    }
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
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.Line < b.Line; });
    // Moving empties the member, so a second call returns only what was added since.
    return std::move(m_findings);
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
