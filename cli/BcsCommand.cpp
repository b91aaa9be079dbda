// tandrel-xml bcs SETTINGS: a document's boundary conditions, to write its
// node map.

#include "BoundaryConditionList.h"
#include "CommandOptions.h"
#include "ToolCommand.h"
#include "settings/SettingsMemory.h"

#include <memory>

namespace TandrelTool {
namespace {

using namespace Tessaly::CorvaneUtils;

// Checks the one document with no node map in its spec and prints its boundary conditions in one
// of three forms. The value returned becomes the command's result: CheckSpecs' own status,
// JobFailed, or what the printing gives.
int RunBcs(const std::string& settings, bool json, bool nodeMapTemplate)
{
    ProjectSpec spec;
    spec.SettingsPath = settings;
    spec.SettingsFromStandardInput = settings == "-";
    std::vector<CheckedProject> checked;
    // One tree, done with once checked: its memory goes back with the process.
    Tessaly::CorvaneUtils::SettingsMemory::LeaveToProcessExit();
    // A value here is a failure's status and is passed on as it is. The front() below needs at
    // least one checked project, so it may only be reached when no value came back.
    if (const auto failed = CheckSpecs({spec}, checked)) {
        return *failed;
    }
    const Check::ProjectPlan& plan = checked.front().Result.Plan;
    // Returning before the print keeps standard output empty for a refused project, so a map
    // redirected to a file never looks like a finished one.
    if (plan.Status != NativeTandrelXmlConfig::ProjectStatus::Written) {
        Report(SettingsName(spec),
               std::string("no boundary conditions: ") + NativeTandrelXmlConfig::Describe(plan.Status));
        return JobFailed;
    }
    return PrintToStandardOutput(nodeMapTemplate ? FormatNodeMapTemplate(plan)
                                 : json          ? FormatBoundaryConditionsJson(settings, plan)
                                                 : FormatBoundaryConditionTable(plan));
}

} // namespace

ToolCommand AddBcsCommand(CLI::App& app)
{
    struct BcsOptions {
        std::string Settings;
        bool Json = false;
        bool Template = false;
    };
    // Shared because this function returns before the command line is parsed: the parser writes
    // into these fields later, and the action's copy of the pointer keeps them alive until it
    // runs.
    const auto options = std::make_shared<BcsOptions>();
    CLI::App* command = app.add_subcommand(
        "bcs", "List a document's boundary conditions (index, GUID, Name, Type, faces), to write its node map");
    AddSettingsArgument(*command, options->Settings)->required();
    // Kept so that --template can exclude it: RunBcs tests the template first and would otherwise
    // drop --json without a word.
    CLI::Option* json = command->add_flag("--json", options->Json, "One JSON object instead of a table");
    command
        ->add_flag(
            "--template", options->Template,
            "A node map with every GUID text mapped to null, for you to fill in: a comment after each key names its "
            "boundary condition (index, Name, Type, faces, line); --node-map reads it as it is")
        ->excludes(json);
    command->footer("Example:\n  tandrel-xml bcs examples/pump-housing.settings --template > map.json");
    return ToolCommand{command, [options] { return RunBcs(options->Settings, options->Json, options->Template); }};
}

} // namespace TandrelTool
