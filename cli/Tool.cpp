#include "Tool.h"

#include "CommandLine.h"
#include "ToolCommand.h"
#include "ToolError.h"
#include "ToolRun.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace TandrelTool {
namespace {

std::unique_ptr<CLI::App> MakeApp()
{
    auto app = std::make_unique<CLI::App>(
        "Writes the configuration files of coupled Tessaly/Corvane runs and reads goal initial values.", "tandrel-xml");
    // "/x" is a path on every system, an option nowhere.
    app->allow_windows_style_options(false);
    app->set_version_flag("--version", std::string("tandrel-xml ") + TANDREL_VERSION);
    app->require_subcommand(1);
    app->footer("Examples:\n"
                "  tandrel-xml write examples/pump-housing.settings out.xml "
                "--node-map examples/pump-housing.nodemap.json\n"
                "  tandrel-xml goals examples/pump-housing.settings --json\n"
                "  tandrel-xml batch examples/transient-job.json\n"
                "  tandrel-xml check examples/pump-housing.settings "
                "--node-map examples/pump-housing.nodemap.json --time-step 0.01 --duration 3600\n"
                "  tandrel-xml check --job examples/transient-job.json --dot coupling.dot\n"
                "  tandrel-xml bcs examples/pump-housing.settings --template > my.nodemap.json\n"
                "  tandrel-xml help write\n"
                "\n"
                "Exit status:\n"
                "  0  done (check: no error found)\n"
                "  1  the job failed: a project was refused, a goal GUID error, an error found by check\n"
                "  2  usage or input error");

    return app;
}

std::vector<ToolCommand> AddCommands(CLI::App& app)
{
    return {AddWriteCommand(app), AddGoalsCommand(app), AddBatchCommand(app),
            AddCheckCommand(app), AddBcsCommand(app),   AddHelpCommand(app)};
}

// The exit status when the command line is not one the tool runs, or asks
// only for the help or the version.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv)
{
    if (argc > 1 && argv[1][0] != '-' && FindCommand(app, argv[1]) == nullptr) {
        Report("", UnknownCommand(app, argv[1]));
        return UsageOrInputError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error); // --help, --version
        }
        Report("", std::string(error.what()) + " (see tandrel-xml --help)");
        return UsageOrInputError;
    }
    return std::nullopt;
}

int RunChosen(const std::vector<ToolCommand>& commands)
{
    try {
        for (const ToolCommand& command : commands) {
            if (*command.Command) {
                return command.Run();
            }
        }
        return UsageOrInputError; // the parser requires one command
    } catch (const ToolInputError& error) {
        Report(error.Subject(), error.what());
        return UsageOrInputError;
    }
}

int Run(int argc, char** argv)
{
    const std::unique_ptr<CLI::App> app = MakeApp();
    const std::vector<ToolCommand> commands = AddCommands(*app);
    if (const auto stopped = ParseCommandLine(*app, argc, argv)) {
        return *stopped;
    }
    return RunChosen(commands);
}

} // namespace

int ToolMain(int argc, char** argv)
{
    try {
        CommandLine arguments(argc, argv);
        return Run(arguments.Count(), arguments.Values());
    } catch (const std::bad_alloc&) {
        Report("", "out of memory");
    } catch (const std::exception& error) {
        Report("", error.what());
    }
    return UsageOrInputError;
}

} // namespace TandrelTool
