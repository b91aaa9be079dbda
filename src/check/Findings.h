#pragma once

#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <vector>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Collects one project's findings.
class Findings {
public:
    // With the rule's own severity.
    void Add(CheckRule rule, WideString path, std::size_t line, WideString message);
    void Add(CheckRule rule, CheckSeverity severity, WideString path, std::size_t line, WideString message);

    // By line (the findings without one first), then in the order found.
    std::vector<CheckFinding> Take();

private:
    std::vector<CheckFinding> m_findings;
};

} // namespace Tessaly::CorvaneUtils::Check::Detail
