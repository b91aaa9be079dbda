// tandrel-xml help [COMMAND]: the help of the tool or of one command.

#include "ToolCommand.h"
#include "ToolRun.h"

#include <memory>

namespace TandrelTool {
namespace {

// Every command the app has, in the order added.
std::vector<const CLI::App*> Commands(const CLI::App& app)
{
    // With a filter CLI11 goes through all the subcommands; without one it would return only those
    // parsed on this command line.
    return app.get_subcommands([](const CLI::App*) { return true; });
}

std::string HelpOf(const CLI::App& app, const CLI::App& command)
{
    // The formatter is called directly because App::help hands over to the subcommand that was
    // parsed, which here is `help` itself.
    if (&command == &app) {
        return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    }
    return command.help(app.get_name());
}

int RunHelp(const CLI::App& app, const std::string& topic)
{
    std::string text;
    if (topic.empty()) {
        text = HelpOf(app, app);
    } else if (const CLI::App* command = FindCommand(app, topic)) {
        text = HelpOf(app, *command);
    } else {
        Report("", UnknownCommand(app, topic));
        return UsageOrInputError;
    }
    return PrintToStandardOutput(text);
}

} // namespace

// Leaves the comparison to CLI11, so a command's aliases count as well. Null when no command has
// the name.
const CLI::App* FindCommand(const CLI::App& app, const std::string& name)
{
    for (const CLI::App* command : Commands(app)) {
        if (command->check_name(name)) {
            return command;
        }
    }
    return nullptr;
}

std::string UnknownCommand(const CLI::App& app, const std::string& name)
{
    std::string message = "unknown command '" + name + "' (commands:";
    // Only the first name follows a plain space: "(commands: goals, help; see tandrel-xml help)".
    const char* separator = " ";
    for (const CLI::App* command : Commands(app)) {
        message += separator + command->get_name();
        separator = ", ";
    }
    return message + "; see tandrel-xml help)";
}

// The lambda holds `app` by reference, so the app must outlive the returned command; the topic is
// shared with it.
ToolCommand AddHelpCommand(CLI::App& app)
{
    const auto topic = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("help", "Print the help of the tool, or of one command");
    command->add_option("COMMAND", *topic, "The command to explain");
    command->footer("Example:\n  tandrel-xml help write");
    return ToolCommand{command, [&app, topic] { return RunHelp(app, *topic); }};
}

} // namespace TandrelTool
