/*
 * Looks up a check rule's id, severity and topic, and builds the texts, paths and lists that
 * findings are made of. One constant table holds ids and severities; RuleId, FindRule and
 * SeverityOf read it, while TopicOf groups the rules by a switch of its own. A Message grows piece
 * by piece into the text of a finding, and AppendStep and JoinPath build the path that goes with
 * it. Findings stores both with a line and a severity, and sorts them only when they are taken.
 */
#include "check/CheckText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace Tessaly::CorvaneUtils {

namespace NativeTandrelXmlConfig {
namespace {

// One row ties a rule to its public id and to the severity it has when the caller of Add names
// none.
struct RuleEntry {
    CheckRule Rule;
    const char* Id;
    CheckSeverity Severity;
};

// The ids are an interface: users look them up and silence them by name.
constexpr RuleEntry Rules[] = {
    {CheckRule::UnmatchedNodeKey, "unmatched-node-key", CheckSeverity::Error},
    {CheckRule::NoFeaturesBC, "no-features-bc", CheckSeverity::Error},
    {CheckRule::NoBCList, "no-bc-list", CheckSeverity::Error},
    {CheckRule::NoConvergenceOptions, "no-convergence-options", CheckSeverity::Error},
    {CheckRule::NoTimeStepParameter, "no-time-step-parameter", CheckSeverity::Error},
    {CheckRule::BadTransientData, "bad-transient-data", CheckSeverity::Error},
    {CheckRule::BadGoalGuid, "bad-goal-guid", CheckSeverity::Error},
    {CheckRule::DuplicateGoalGuid, "duplicate-goal-guid", CheckSeverity::Error},
    {CheckRule::DocumentTruncated, "document-truncated", CheckSeverity::Error},
    {CheckRule::MismatchedEndTag, "mismatched-end-tag", CheckSeverity::Error},
    {CheckRule::ArraySizeMismatch, "array-size-mismatch", CheckSeverity::Error},
    {CheckRule::OutputPathHoldsNul, "output-path-holds-nul", CheckSeverity::Error},
    {CheckRule::OutputCollision, "output-collision", CheckSeverity::Error},
    {CheckRule::DuplicateBCGuid, "duplicate-bc-guid", CheckSeverity::Warning},
    {CheckRule::GoalWithoutValue, "goal-without-value", CheckSeverity::Warning},
    {CheckRule::GoalLeftOut, "goal-left-out", CheckSeverity::Warning},
    {CheckRule::RepeatedValue, "repeated-value", CheckSeverity::Warning},
    {CheckRule::RepeatedArray, "repeated-array", CheckSeverity::Warning},
    {CheckRule::RepeatedIndex, "repeated-index", CheckSeverity::Warning},
    {CheckRule::NegativeIndex, "negative-index", CheckSeverity::Warning},
    {CheckRule::NotWellFormedOutput, "not-well-formed-output", CheckSeverity::Warning},
    {CheckRule::UnexpectedHeader, "unexpected-header", CheckSeverity::Warning},
    {CheckRule::UnknownTag, "unknown-tag", CheckSeverity::Warning},
    {CheckRule::TextBetweenElements, "text-between-elements", CheckSeverity::Warning},
    {CheckRule::ValueReadsBackDifferently, "value-reads-back-differently", CheckSeverity::Warning},
    {CheckRule::FaceKeysDropped, "face-keys-dropped", CheckSeverity::Warning},
    {CheckRule::OutputReplacesSettings, "output-replaces-settings", CheckSeverity::Warning},
    {CheckRule::AlreadyConfigured, "already-configured", CheckSeverity::Warning},
    {CheckRule::NoAmbientParameters, "no-ambient-parameters", CheckSeverity::Note},
    {CheckRule::IndexGap, "index-gap", CheckSeverity::Note},
    {CheckRule::SharedNode, "shared-node", CheckSeverity::Note},
};

// Scans the table row by row, so only the first row's position matters: a rule without a row gets
// that row's id and severity, "unmatched-node-key" and Error. A new rule therefore needs a row of
// its own.
const RuleEntry& EntryOf(CheckRule rule) noexcept
{
    for (const RuleEntry& entry : Rules) {
        if (entry.Rule == rule) {
            return entry;
        }
    }
    return Rules[0];
}

} // namespace

// The result points to a string literal in the table, so it stays valid and is not the caller's to
// free.
const char* RuleId(CheckRule rule) noexcept
{
    return EntryOf(rule).Id;
}

const char* SeverityName(CheckSeverity severity) noexcept
{
    switch (severity) {
    case CheckSeverity::Error:
        return "error";
    case CheckSeverity::Warning:
        return "warning";
    // Note shares the final return with values outside the enumeration, so the result is never
    // null.
    case CheckSeverity::Note:
        break;
    }
    return "note";
}

// Compares ids exactly, case included: "no-bc-list" is found, "No-BC-List" is not. When it returns
// false, for a null id too, `rule` keeps the value the caller gave it.
bool FindRule(const char* id, CheckRule& rule) noexcept
{
    if (id == nullptr) {
        return false;
    }
    for (const RuleEntry& entry : Rules) {
        if (std::strcmp(entry.Id, id) == 0) {
            rule = entry.Rule;
            return true;
        }
    }
    return false;
}

CheckTopic TopicOf(CheckRule rule) noexcept
{
    switch (rule) {
    case CheckRule::BadGoalGuid:
    case CheckRule::DuplicateGoalGuid:
    case CheckRule::GoalWithoutValue:
    case CheckRule::GoalLeftOut:
    case CheckRule::NoAmbientParameters:
        return CheckTopic::Goals;
    case CheckRule::UnmatchedNodeKey:
    case CheckRule::NoFeaturesBC:
    case CheckRule::NoBCList:
    case CheckRule::NoConvergenceOptions:
    case CheckRule::NoTimeStepParameter:
    case CheckRule::BadTransientData:
    case CheckRule::OutputPathHoldsNul:
    case CheckRule::DuplicateBCGuid:
    case CheckRule::NotWellFormedOutput:
    case CheckRule::ValueReadsBackDifferently:
    case CheckRule::FaceKeysDropped:
    case CheckRule::SharedNode:
    case CheckRule::OutputCollision:
    case CheckRule::OutputReplacesSettings:
    case CheckRule::AlreadyConfigured:
        return CheckTopic::Configuration;
    // Rules without a case above count as Reading, document-truncated and index-gap among them. A
    // new rule lands there until it gets a case.
    default:
        break;
    }
    return CheckTopic::Reading;
}

} // namespace NativeTandrelXmlConfig

namespace CheckDetail {

Message& Message::operator<<(const char* ascii)
{
    for (; *ascii != '\0'; ++ascii) {
        // The step through unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9,
        // not 0xFFE9.
        m_text.push_back(static_cast<WideChar>(static_cast<unsigned char>(*ascii)));
    }
    return *this;
}

Message& Message::operator<<(WideStringView text)
{
    m_text.append(text.data(), text.size());
    return *this;
}

Message& Message::operator<<(std::size_t number)
{
    // The largest 64-bit value has 20 digits, which leaves room for the terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%zu", number);
    return *this << static_cast<const char*>(digits);
}

Message& Message::operator<<(int number)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    return *this << static_cast<const char*>(digits);
}

Message& Message::Quoted(WideStringView text)
{
    // The limit counts units of the source, not of the result: 60 control units come out as 360
    // characters. A text of exactly 60 units is shown whole; one of 61 loses its last unit and
    // gets "..." before the closing quote. A quote inside the text is copied as it is.
    constexpr std::size_t MaxUnits = 60;
    m_text.push_back(u'"');
    for (std::size_t i = 0; i < text.size() && i < MaxUnits; ++i) {
        const WideChar unit = text[i];
        if (unit < 0x20 || unit == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            *this << static_cast<const char*>(escaped);
        } else {
            m_text.push_back(unit);
        }
    }
    if (text.size() > MaxUnits) {
        *this << "...";
    }
    m_text.push_back(u'"');
    return *this;
}

CheckSeverity SeverityOf(CheckRule rule) noexcept
{
    return NativeTandrelXmlConfig::EntryOf(rule).Severity;
}

void Findings::Add(CheckRule rule, WideString path, std::size_t line, WideString message)
{
    Add(rule, SeverityOf(rule), std::move(path), line, std::move(message));
}

// Equal findings are not merged; each call adds one entry.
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
    std::stable_sort(m_findings.begin(), m_findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.Line < b.Line; });
    // A member is not moved from on its own, so without std::move the whole list would be copied.
    // The move leaves the collector empty.
    return std::move(m_findings);
}

void AppendStep(WideString& path, WideStringView name, long long index)
{
    if (!path.empty()) {
        path.push_back(u'/');
    }
    path.append(name.data(), name.size());
    path.push_back(u'[');
    // Every node's path is made while the text is read: no formatting call.
    WideChar digits[24];
    // Digits come out lowest first, so the buffer is filled from its end: 42 takes the last two
    // places and leaves `at` at 22. At most 19 digits and a sign are needed.
    std::size_t at = sizeof digits / sizeof digits[0];
    // The negation is done in unsigned arithmetic, where wrapping is defined: -5 gives 5, and the
    // smallest long long gives 9223372036854775808, which the signed type cannot hold.
    unsigned long long magnitude =
        index < 0 ? 0ull - static_cast<unsigned long long>(index) : static_cast<unsigned long long>(index);
    // The body runs at least once, so index 0 still writes its digit.
    do {
        digits[--at] = static_cast<WideChar>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (index < 0) {
        digits[--at] = u'-';
    }
    path.append(digits + at, sizeof digits / sizeof digits[0] - at);
    path.push_back(u']');
}

// Unlike AppendStep it leaves `path` as it was and adds no index: "A[0]" and "B" give "A[0]/B",
// and an empty path gives just "B".
WideString JoinPath(WideStringView path, WideStringView name)
{
    WideString joined(path);
    if (!joined.empty()) {
        joined.push_back(u'/');
    }
    joined.append(name.data(), name.size());
    return joined;
}

} // namespace CheckDetail
} // namespace Tessaly::CorvaneUtils
