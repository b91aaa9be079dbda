// tandrel-xml rules: every rule of the check, its severity and meaning.

#include "RuleExplanations.h"
#include "ToolCommand.h"
#include "ToolRun.h"

#include <memory>

namespace TandrelTool {

ToolCommand AddRulesCommand(CLI::App& app)
{
    const auto json = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand("rules", "List the check's rules: id, severity and what each finds");
    command->add_flag("--json", *json, "One JSON object instead of a table");
    command->footer("Example:\n  tandrel-xml rules\n  tandrel-xml rule unmatched-node-key");
    return ToolCommand{command, [json] { return PrintToStandardOutput(FormatRuleList(*json)); }};
}

} // namespace TandrelTool
