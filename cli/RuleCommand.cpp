// tandrel-xml rule NAME: what a rule finds, why it matters, a document that
// shows it and what to do.

#include "CheckOutput.h"
#include "RuleExplanations.h"
#include "ToolCommand.h"
#include "ToolError.h"
#include "ToolRun.h"

#include <memory>

namespace TandrelTool {

ToolCommand AddRuleCommand(CLI::App& app)
{
    const auto name = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("rule", "Explain one rule of the check, with a document that shows it");
    command->add_option("NAME", *name, "The rule's id, as a finding names it")->required();
    command->footer("Example:\n  tandrel-xml rule unmatched-node-key");
    return ToolCommand{command, [name] {
                           // An unknown id lists the ids, as --ignore does.
                           std::set<Check::CheckRule> rules;
                           try {
                               rules = ParseIgnoredRules({*name});
                           } catch (const ToolInputError& error) {
                               throw ToolInputError("rule", error.what());
                           }
                           return PrintToStandardOutput(FormatRuleExplanation(*rules.begin()));
                       }};
}

} // namespace TandrelTool
