// tandrel-xml completion bash|zsh|fish: the shell's completion script.

#include "CompletionScript.h"
#include "ToolCommand.h"
#include "ToolRun.h"

#include <memory>

namespace TandrelTool {

ToolCommand AddCompletionCommand(CLI::App& app)
{
    // Shared because the string is written during parsing and read when the command runs, both
    // after this function has returned; the option holds a reference to it and the returned
    // function keeps it alive.
    const auto shell = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("completion", "Print the shell completion script of the tool");
    command->add_option("SHELL", *shell, "bash, zsh or fish")
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    command->footer("Example:\n  source <(tandrel-xml completion bash)\n"
                    "  tandrel-xml completion fish > ~/.config/fish/completions/tandrel-xml.fish");
    // Only a pointer is kept, so `app` must outlive the returned command. The script is made at
    // the run, so it also covers subcommands added after this one.
    const CLI::App* root = &app;
    return ToolCommand{command, [shell, root] { return PrintToStandardOutput(CompletionScript(*root, *shell)); }};
}

} // namespace TandrelTool
