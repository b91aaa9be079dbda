#pragma once

#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <vector>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Collects one project's findings.
class Findings {
public:
    Findings() = default;
    // `writeShownOnly`: only what a write's finding lines show is kept.
    explicit Findings(bool writeShownOnly) noexcept : m_writeShownOnly(writeShownOnly) {}

    // False for a rule whose findings would be dropped: its message and
    // path need not be made.
    bool Wants(CheckRule rule) const noexcept;

    // With the rule's own severity.
    void Add(CheckRule rule, WideString path, std::size_t line, WideString message);
    void Add(CheckRule rule, CheckSeverity severity, WideString path, std::size_t line, WideString message);

    // By line (the findings without one first), then in the order found.
    std::vector<CheckFinding> Take();

private:
    std::vector<CheckFinding> m_findings;
    bool m_writeShownOnly = false;
};

} // namespace Tessaly::CorvaneUtils::Check::Detail
