#pragma once

#include <CLI/CLI.hpp>

#include <functional>

// The tool's commands, one file each: every Add function adds its command
// and options to the app; once the command line is parsed into them, Run
// runs the command the user chose and gives the exit status.
namespace TandrelTool {

struct ToolCommand {
    CLI::App* Command = nullptr;
    std::function<int()> Run;
};

ToolCommand AddWriteCommand(CLI::App& app);
ToolCommand AddGoalsCommand(CLI::App& app);
ToolCommand AddBatchCommand(CLI::App& app);
ToolCommand AddCheckCommand(CLI::App& app);
ToolCommand AddBcsCommand(CLI::App& app);
ToolCommand AddRulesCommand(CLI::App& app);
ToolCommand AddRuleCommand(CLI::App& app);
ToolCommand AddCompletionCommand(CLI::App& app);
// Last, so that the listing ends with it.
ToolCommand AddHelpCommand(CLI::App& app);

// The commands as the app knows them, so that the help, the unknown-command
// message and the man page follow every command added.
const CLI::App* FindCommand(const CLI::App& app, const std::string& name);
std::string UnknownCommand(const CLI::App& app, const std::string& name);

} // namespace TandrelTool
