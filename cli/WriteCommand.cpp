// tandrel-xml write SETTINGS OUTPUT: one project's configuration file.

#include "CommandOptions.h"
#include "InputFile.h"
#include "ToolCommand.h"

#include <memory>

namespace TandrelTool {
namespace {

struct WriteOptions {
    ProjectOptions Project;
    std::string Output;
    FindingOptions Findings;
};

// Standard input can be read once, and --strict reads the settings twice.
void HoldStandardInput(ProjectSpec& spec)
{
    if (spec.SettingsFromStandardInput) {
        spec.SettingsText = std::make_shared<const WideString>(ReadInputText("-", SettingsName(spec), true));
    }
}

int RunWrite(const WriteOptions& options)
{
    ProjectSpec spec = SingleProject(options.Project, options.Output);
    if (options.Findings.Strict) {
        HoldStandardInput(spec);
    }
    return RunProjects({spec}, options.Findings, SettingsName(spec));
}

} // namespace

ToolCommand AddWriteCommand(CLI::App& app)
{
    const auto options = std::make_shared<WriteOptions>();
    CLI::App* command = app.add_subcommand(
        "write", "Write one project's configuration file (transient with --time-step and --duration)");
    AddSettingsArgument(*command, options->Project.Settings)->required();
    command->add_option("OUTPUT", options->Output, "Configuration file to write (- for standard output)")->required();
    CLI::Option* timeStep = AddProjectOptions(*command, options->Project).TimeStep;
    AddFindingOptions(*command, options->Findings, "written");
    command->footer("Example:\n  tandrel-xml write examples/pump-housing.settings out.xml "
                    "--node '{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}=12' --time-step 0.01 --duration 3600");
    return ToolCommand{command, [options, timeStep] {
                           options->Project.Transient = timeStep->count() > 0;
                           return RunWrite(*options);
                       }};
}

} // namespace TandrelTool
