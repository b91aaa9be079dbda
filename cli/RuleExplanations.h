#pragma once

#include "CheckOutput.h"

#include <string>

namespace TandrelTool {

// What `tandrel-xml rule NAME` says of a rule, beside its id, severity and
// meaning in the check's rule table.
struct RuleExplanation {
    const char* Id;
    const char* Finds;
    const char* Matters;
    // The lines of a settings document between its <settings> start tag
    // and its end tag that give the finding; empty when no document alone
    // shows it.
    const char* Example;
    const char* NodeMap; // the node map of the example, if any
    const char* Run;     // "S D": the example is a transient run
    const char* Note;    // how the example is run or what else shows it
    const char* Fix;
};

// The explanation of each rule; nullptr for none (a test keeps every rule
// explained).
const RuleExplanation* ExplanationOf(Check::CheckRule rule) noexcept;

// An example's whole document: the two header lines, the lines, the end tag.
std::string ExampleDocument(const RuleExplanation& explanation);

// `rules`: every rule, its severity and meaning, one line each; `--json`
// the same as {"rules": [{"id", "severity", "topic", "meaning"}, ...]}.
std::string FormatRuleList(bool json);

// `rule NAME`: what the rule finds, why it matters, a minimal document that
// shows it and what to do.
std::string FormatRuleExplanation(Check::CheckRule rule);

} // namespace TandrelTool
