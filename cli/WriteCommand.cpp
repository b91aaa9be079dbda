// tandrel-xml write SETTINGS OUTPUT: one project's configuration file.

#include "CommandOptions.h"
#include "ToolCommand.h"
#include "settings/SettingsMemory.h"

#include <memory>

namespace TandrelTool {
namespace {

// Parsing fills these fields through the references bound in AddWriteCommand; RunWrite reads them
// only afterwards, when the command's callback runs.
struct WriteOptions {
    ProjectOptions Project;
    std::string Output;
    FindingOptions Findings;
};

// Bad input found while the project is built, such as an unreadable node map, leaves here as an
// exception; only the library's run inside RunProjects turns exceptions into an exit status.
int RunWrite(const WriteOptions& options)
{
    const ProjectSpec spec = SingleProject(options.Project, options.Output);
    // One tree, written and closed before the tool exits: its memory goes
    // back with the process.
    Tessaly::CorvaneUtils::SettingsMemory::LeaveToProcessExit();
    // With a single project the check shares the write's own read, unless --strict, or an output
    // written in place without --allow-errors, needs a full check first.
    return RunProjects({spec}, options.Findings, SettingsName(spec));
}

} // namespace

ToolCommand AddWriteCommand(CLI::App& app)
{
    // Shared with the returned callback, because the parser writes to these fields after this
    // function has returned.
    const auto options = std::make_shared<WriteOptions>();
    CLI::App* command = app.add_subcommand(
        "write", "Write one project's configuration file (transient with --time-step and --duration)");
    AddSettingsArgument(*command, options->Project.Settings)->required();
    command->add_option("OUTPUT", options->Output, "Configuration file to write (- for standard output)")
        ->required()
        ->check(NonEmptyPath());
    CLI::Option* timeStep = AddProjectOptions(*command, options->Project).TimeStep;
    AddFindingOptions(*command, options->Findings, "written");
    command->footer("Example:\n  tandrel-xml write examples/pump-housing.settings out.xml "
                    "--node '{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}=12' --time-step 0.01 --duration 3600\n"
                    "Findings of the check go to standard error. An error stops the write: nothing is written,\n"
                    "status 1 (--strict: a warning too; --allow-errors: written as a host's call would, status 0).");
    return ToolCommand{command, [options, timeStep] {
                           // Decided by the option's presence, known only after parsing: a
                           // TimeStep of 0.0 is also the default, so the value cannot tell.
                           options->Project.Transient = timeStep->count() > 0;
                           return RunWrite(*options);
                       }};
}

} // namespace TandrelTool
