#include "check/RuleTable.h"

#include <cstring>
#include <iterator>

namespace Tessaly::CorvaneUtils::Check {
namespace {

struct RuleEntry {
    CheckRule Rule;
    const char* Id;
    CheckSeverity Severity;
    CheckTopic Topic;
};

// One row a rule, in the order of CheckRule. The ids are an interface: users
// look them up and silence them by name.
constexpr RuleEntry Rules[] = {
    {CheckRule::UnmatchedNodeKey, "unmatched-node-key", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::NoFeaturesBC, "no-features-bc", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::NoBCList, "no-bc-list", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::NoConvergenceOptions, "no-convergence-options", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::NoTimeStepParameter, "no-time-step-parameter", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::BadTransientData, "bad-transient-data", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::BadGoalGuid, "bad-goal-guid", CheckSeverity::Error, CheckTopic::Goals},
    {CheckRule::DuplicateGoalGuid, "duplicate-goal-guid", CheckSeverity::Error, CheckTopic::Goals},
    {CheckRule::DocumentTruncated, "document-truncated", CheckSeverity::Error, CheckTopic::Reading},
    {CheckRule::MismatchedEndTag, "mismatched-end-tag", CheckSeverity::Error, CheckTopic::Reading},
    {CheckRule::ArraySizeMismatch, "array-size-mismatch", CheckSeverity::Error, CheckTopic::Reading},
    {CheckRule::OutputPathHoldsNul, "output-path-holds-nul", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::OutputCollision, "output-collision", CheckSeverity::Error, CheckTopic::Configuration},
    {CheckRule::DuplicateBCGuid, "duplicate-bc-guid", CheckSeverity::Warning, CheckTopic::Configuration},
    {CheckRule::GoalWithoutValue, "goal-without-value", CheckSeverity::Warning, CheckTopic::Goals},
    {CheckRule::GoalLeftOut, "goal-left-out", CheckSeverity::Warning, CheckTopic::Goals},
    {CheckRule::RepeatedValue, "repeated-value", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::RepeatedArray, "repeated-array", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::RepeatedIndex, "repeated-index", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::NegativeIndex, "negative-index", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::NotWellFormedOutput, "not-well-formed-output", CheckSeverity::Warning, CheckTopic::Configuration},
    {CheckRule::UnexpectedHeader, "unexpected-header", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::UnknownTag, "unknown-tag", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::TextBetweenElements, "text-between-elements", CheckSeverity::Warning, CheckTopic::Reading},
    {CheckRule::ValueReadsBackDifferently, "value-reads-back-differently", CheckSeverity::Warning,
     CheckTopic::Configuration},
    {CheckRule::FaceKeysDropped, "face-keys-dropped", CheckSeverity::Warning, CheckTopic::Configuration},
    {CheckRule::OutputReplacesSettings, "output-replaces-settings", CheckSeverity::Warning, CheckTopic::Configuration},
    {CheckRule::AlreadyConfigured, "already-configured", CheckSeverity::Warning, CheckTopic::Configuration},
    {CheckRule::NoAmbientParameters, "no-ambient-parameters", CheckSeverity::Note, CheckTopic::Goals},
    {CheckRule::IndexGap, "index-gap", CheckSeverity::Note, CheckTopic::Reading},
    {CheckRule::SharedNode, "shared-node", CheckSeverity::Note, CheckTopic::Configuration},
    {CheckRule::NodeKeyTakenAsGuid, "node-key-taken-as-guid", CheckSeverity::Note, CheckTopic::Configuration},
};

constexpr bool InRuleOrder() noexcept
{
    for (std::size_t i = 0; i < std::size(Rules); ++i) {
        if (static_cast<std::size_t>(Rules[i].Rule) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InRuleOrder(), "each rule has its row, in the order of CheckRule");

const RuleEntry& EntryOf(CheckRule rule) noexcept
{
    const auto at = static_cast<std::size_t>(rule);
    return at < std::size(Rules) ? Rules[at] : Rules[0];
}

} // namespace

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
    case CheckSeverity::Note:
        break;
    }
    return "note";
}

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
    return EntryOf(rule).Topic;
}

namespace Detail {

CheckSeverity SeverityOf(CheckRule rule) noexcept
{
    return EntryOf(rule).Severity;
}

} // namespace Detail
} // namespace Tessaly::CorvaneUtils::Check
