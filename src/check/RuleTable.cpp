/*
 * Keeps the fixed facts of the rules in one constant table and answers questions about them. Rows
 * stand in the order of CheckRule, so a rule's number is also its row: going from a rule to its
 * facts is an index, and going from an id to its rule is a search through the rows. The order is
 * checked while compiling. Nothing here changes at run time, so the functions can be called in any
 * order, and the texts they return are string literals that live as long as the program and are
 * not to be freed.
 */
#include "check/RuleTable.h"

#include <cstring>
#include <iterator>

namespace Tessaly::CorvaneUtils::Check {
namespace {

// A plain aggregate of constants, so the whole table can be constexpr and be checked while
// compiling. The rows fill the members by position, so a change to the order of members here has
// to be made in each row as well.
struct RuleEntry {
    CheckRule Rule;
    // The text that FindRule compares and RuleId returns, in lower case with hyphens. Changing one
    // breaks users who name the rule by it.
    const char* Id;
    // The rows stand grouped by severity, errors first, then warnings, then notes. The
    // compile-time check looks only at the order of CheckRule, so a rule that changes its severity
    // can stay in its row.
    CheckSeverity Severity;
    // Independent of the severity: "document-truncated" and "index-gap" both belong to reading,
    // one as an error and the other as a note.
    CheckTopic Topic;
    // In a line: what the rule finds and what follows; the README's table
    // of rules says the same (a test compares them).
    const char* Meaning;
};

// One row a rule, in the order of CheckRule. The ids are an interface: users
// look them up and silence them by name.
constexpr RuleEntry Rules[] = {
    {CheckRule::UnmatchedNodeKey, "unmatched-node-key", CheckSeverity::Error, CheckTopic::Configuration,
     "a node-map key matches no boundary condition's \"GUID\" text exactly (the same GUID written otherwise, or only "
     "in a later \"Features_BC\" element): its network node is not coupled. A key one slip from one boundary "
     "condition's GUID (a digit other, missing or extra, two digits swapped) names it: `did you mean BC[3] \"Bypass "
     "inlet\" {A1B2...}?`"},
    {CheckRule::NoFeaturesBC, "no-features-bc", CheckSeverity::Error, CheckTopic::Configuration,
     "the document has no \"Features_BC\" node: the write refuses the project"},
    {CheckRule::NoBCList, "no-bc-list", CheckSeverity::Error, CheckTopic::Configuration,
     "\"Features_BC\" has no \"BC\" list: the write refuses the project"},
    {CheckRule::NoConvergenceOptions, "no-convergence-options", CheckSeverity::Error, CheckTopic::Configuration,
     "a transient run's document has no \"ConvergenceOptions\" node: the write refuses the project"},
    {CheckRule::NoTimeStepParameter, "no-time-step-parameter", CheckSeverity::Error, CheckTopic::Configuration,
     "a transient run, but no node has an \"ExcelParameterType\" of exactly \"1077\": the project keeps its own time "
     "step (near misses such as `\" 1077\"` are named)"},
    {CheckRule::BadTransientData, "bad-transient-data", CheckSeverity::Error, CheckTopic::Configuration,
     "the time step or duration is not a finite number above 0 (a host's data; the tool refuses such options itself)"},
    {CheckRule::BadGoalGuid, "bad-goal-guid", CheckSeverity::Error, CheckTopic::Goals,
     "a goal's GUID text is no GUID: the host's goal-values call fails on it"},
    {CheckRule::DuplicateGoalGuid, "duplicate-goal-guid", CheckSeverity::Error, CheckTopic::Goals,
     "two goals with one GUID text (the host gets one value for both), or two texts of one GUID (the goal-values call "
     "fails)"},
    {CheckRule::DocumentTruncated, "document-truncated", CheckSeverity::Error, CheckTopic::Reading,
     "the document ends inside elements: what the cut-off part held is missing"},
    {CheckRule::MismatchedEndTag, "mismatched-end-tag", CheckSeverity::Error, CheckTopic::Reading,
     "an end tag that does not end the open element: it is read as a value named `/...`, and the elements after it "
     "stay inside"},
    {CheckRule::ArraySizeMismatch, "array-size-mismatch", CheckSeverity::Error, CheckTopic::Reading,
     "an array has fewer words than its size: its end tag and the text after it are swallowed"},
    {CheckRule::OutputPathHoldsNul, "output-path-holds-nul", CheckSeverity::Error, CheckTopic::Configuration,
     "a host's output path holds a NUL code unit: the write refuses the project (the tool refuses such a path itself)"},
    {CheckRule::OutputCollision, "output-collision", CheckSeverity::Error, CheckTopic::Configuration,
     "a job's output is also an earlier project's output, the job file itself or another project's settings file: the "
     "run would lose that file (`check --job` only)"},
    {CheckRule::DuplicateBCGuid, "duplicate-bc-guid", CheckSeverity::Warning, CheckTopic::Configuration,
     "two boundary conditions have one GUID text: a node map couples only the first"},
    {CheckRule::GoalWithoutValue, "goal-without-value", CheckSeverity::Warning, CheckTopic::Goals,
     "no ambient Excel parameter gives the goal a value: it starts at 0.0"},
    {CheckRule::GoalLeftOut, "goal-left-out", CheckSeverity::Warning, CheckTopic::Goals,
     "a goal without a \"GUID\" or an integer \"Parameter\": left out of the goal values"},
    {CheckRule::RepeatedValue, "repeated-value", CheckSeverity::Warning, CheckTopic::Reading,
     "a value given twice in one element: the last one is kept"},
    {CheckRule::RepeatedArray, "repeated-array", CheckSeverity::Warning, CheckTopic::Reading,
     "an array given twice in one element: its words are joined"},
    {CheckRule::RepeatedIndex, "repeated-index", CheckSeverity::Warning, CheckTopic::Reading,
     "an index given twice in one list: the later element replaces the earlier"},
    {CheckRule::NegativeIndex, "negative-index", CheckSeverity::Warning, CheckTopic::Reading,
     "a negative index: the element is dropped with everything in it"},
    {CheckRule::NotWellFormedOutput, "not-well-formed-output", CheckSeverity::Warning, CheckTopic::Configuration,
     "a name or text that makes the configuration file ill-formed XML (`<`, an `&` that starts no reference, a double "
     "quote in a value, a name that is no XML name)"},
    {CheckRule::UnexpectedHeader, "unexpected-header", CheckSeverity::Warning, CheckTopic::Reading,
     "line 1 is not an XML declaration, or line 2 not the `<settings>` start tag: the reader skips it unread"},
    {CheckRule::UnknownTag, "unknown-tag", CheckSeverity::Warning, CheckTopic::Reading,
     "a tag that is none of the format's elements (a comment, a processing instruction): it is read as a value of that "
     "name"},
    {CheckRule::TextBetweenElements, "text-between-elements", CheckSeverity::Warning, CheckTopic::Reading,
     "text outside the elements: ignored"},
    {CheckRule::ValueReadsBackDifferently, "value-reads-back-differently", CheckSeverity::Warning,
     CheckTopic::Configuration,
     "a value that does not read back from the configuration file as it is (a NUL cuts it, a marker or quote makes the "
     "reader take it apart)"},
    {CheckRule::FaceKeysDropped, "face-keys-dropped", CheckSeverity::Warning, CheckTopic::Configuration,
     "a word of a coupled boundary condition's face keys is no integer: the averaging node keeps only the words before "
     "it"},
    {CheckRule::OutputReplacesSettings, "output-replaces-settings", CheckSeverity::Warning, CheckTopic::Configuration,
     "a project's output is its own settings file: the settings document will be replaced by its configuration file"},
    {CheckRule::AlreadyConfigured, "already-configured", CheckSeverity::Warning, CheckTopic::Configuration,
     "the document already holds \"TS_Averaging_Nodes\" (it looks like a configuration file written before): the "
     "message names its averaging nodes' network nodes; their boundary conditions are no longer in the \"BC\" list, so "
     "a node map cannot couple them again, and the write replaces those nodes with its own"},
    {CheckRule::NoAmbientParameters, "no-ambient-parameters", CheckSeverity::Note, CheckTopic::Goals,
     "the document has goals but no ambient Excel parameters: the host gets no goal values at all"},
    {CheckRule::IndexGap, "index-gap", CheckSeverity::Note, CheckTopic::Reading,
     "a list has no element at an index: an empty node stands in its place"},
    {CheckRule::SharedNode, "shared-node", CheckSeverity::Note, CheckTopic::Configuration,
     "two boundary conditions are coupled to one network node"},
    {CheckRule::NodeKeyTakenAsGuid, "node-key-taken-as-guid", CheckSeverity::Note, CheckTopic::Configuration,
     "with `--match-guids`, a node-map key that is the same GUID as exactly one boundary condition's GUID text, "
     "written otherwise, was taken as that text"},
};

// True when row i holds the rule numbered i, for each row. If the rows of NoFeaturesBC and
// NoBCList changed places, row 1 would hold rule 2 and the answer would be false. A row left out
// in the middle or given twice shifts the ones after it and shows in the same way.
constexpr bool InRuleOrder() noexcept
{
    for (std::size_t i = 0; i < std::size(Rules); ++i) {
        if (static_cast<std::size_t>(Rules[i].Rule) != i) {
            return false;
        }
    }
    return true;
}
// EntryOf relies on this. Without it, a row in the wrong place would still compile and give a rule
// the id, severity and meaning of another.
static_assert(InRuleOrder(), "each rule has its row, in the order of CheckRule");

// The one way from a rule to its row, used by all the lookups by rule below. The reference is to
// the constant table, so it stays valid.
const RuleEntry& EntryOf(CheckRule rule) noexcept
{
    const auto at = static_cast<std::size_t>(rule);
    // A number past the table gets row 0, "unmatched-node-key" with severity Error, instead of a
    // read beyond the end. A negative number becomes a very large one in the cast and ends the
    // same way.
    return at < std::size(Rules) ? Rules[at] : Rules[0];
}

} // namespace

// The ids in the table all differ, so giving the result to FindRule leads back to the same rule,
// for a rule that has a row.
const char* RuleId(CheckRule rule) noexcept
{
    return EntryOf(rule).Id;
}

// The switch names each severity and has no default, so a compiler that warns of unhandled
// enumerators will point here when one is added. A value outside the enumeration falls through to
// "note".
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

// Takes an id only as a whole and in the same case: "no-bc-list" is found in the third row and
// gives NoBCList, while "No-BC-List" or "no-bc" is not found. `rule` is written only on success,
// so a caller's earlier value survives a false answer.
bool FindRule(const char* id, CheckRule& rule) noexcept
{
    // strcmp must not be given a null pointer, so a null id is answered as an unknown one.
    if (id == nullptr) {
        return false;
    }
    for (const RuleEntry& entry : Rules) {
        // The first row that matches wins. The check on the table's order does not compare ids, so
        // a new rule needs an id that no other row has.
        if (std::strcmp(entry.Id, id) == 0) {
            rule = entry.Rule;
            return true;
        }
    }
    return false;
}

// A rule without a row gets the topic of row 0, Configuration.
CheckTopic TopicOf(CheckRule rule) noexcept
{
    return EntryOf(rule).Topic;
}

// The severity fixed in the table, which depends on the rule alone and not on a particular
// finding.
CheckSeverity RuleSeverity(CheckRule rule) noexcept
{
    return EntryOf(rule).Severity;
}

// The text comes just as it stands in the table, with its backticks and double quotes, so a caller
// that shows it elsewhere has to deal with those marks.
const char* RuleMeaning(CheckRule rule) noexcept
{
    return EntryOf(rule).Meaning;
}

// Counts the rows. As rows and rules share their numbers, a caller can go through the rules by
// casting 0 up to this count less 1 to CheckRule.
std::size_t RuleCount() noexcept
{
    return std::size(Rules);
}

// Built like SeverityName: the last topic leaves the switch by break, so a value outside the
// enumeration is named "goals" too.
const char* TopicName(CheckTopic topic) noexcept
{
    switch (topic) {
    case CheckTopic::Reading:
        return "reading";
    case CheckTopic::Configuration:
        return "configuration";
    case CheckTopic::Goals:
        break;
    }
    return "goals";
}

namespace Detail {

// Gives the same answer as RuleSeverity, since both read the same row through EntryOf; a change of
// severity in the table reaches both.
CheckSeverity SeverityOf(CheckRule rule) noexcept
{
    return EntryOf(rule).Severity;
}

} // namespace Detail
} // namespace Tessaly::CorvaneUtils::Check
