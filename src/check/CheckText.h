#pragma once

// How the check's messages are put together: UTF-16 text, as everything
// the library hands out.

#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Tessaly::CorvaneUtils::CheckDetail {

using NativeTandrelXmlConfig::CheckFinding;
using NativeTandrelXmlConfig::CheckRule;
using NativeTandrelXmlConfig::CheckSeverity;

// A message built from pieces: literals, document texts and numbers.
class Message {
public:
    Message& operator<<(const char* ascii);
    Message& operator<<(WideStringView text);
    Message& operator<<(std::size_t number);
    Message& operator<<(int number);
    // A document's text in double quotes: control units as \uXXXX, cut
    // after 60 units.
    Message& Quoted(WideStringView text);

    WideString Take() { return std::move(m_text); }

private:
    WideString m_text;
};

// The severity each rule reports with (DuplicateBCGuid: its warning form).
CheckSeverity SeverityOf(CheckRule rule) noexcept;

// Collects one project's findings.
class Findings {
public:
    void Add(CheckRule rule, WideString path, std::size_t line, WideString message);
    void Add(CheckRule rule, CheckSeverity severity, WideString path, std::size_t line, WideString message);

    // By line (the findings without one first), then in the order found.
    std::vector<CheckFinding> Take();

private:
    std::vector<CheckFinding> m_findings;
};

// "name[index]" as a path step.
void AppendStep(WideString& path, WideStringView name, long long index);
WideString JoinPath(WideStringView path, WideStringView name);

} // namespace Tessaly::CorvaneUtils::CheckDetail
