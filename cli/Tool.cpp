/*
 * Takes the tool from its argument vector to an exit status. ToolMain reserves the standard
 * descriptors, wraps the arguments and calls Run, which builds the parser, adds the commands,
 * parses, and runs the command the parser marked as chosen. A command line that does not parse
 * ends in one reworded message that points to the help. Exceptions are caught at two levels: input
 * errors next to the command, with their subject, and other standard exceptions in ToolMain.
 */
#include "Tool.h"

#include "CommandLine.h"
#include "JsonInput.h"
#include "OutputFile.h"
#include "ToolCommand.h"
#include "ToolError.h"
#include "ToolRun.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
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
    // A switch is on or absent (`--quiet=yes` would otherwise set it, and
    // `--strict=no` clear it); commands take this default when added.
    app->option_defaults()->disable_flag_override();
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
                "  1  the job failed: the check found an error (write, batch, goals: nothing written or printed,\n"
                "     unless --allow-errors), a project was refused, a goal GUID error\n"
                "  2  usage or input error");

    return app;
}

std::vector<ToolCommand> AddCommands(CLI::App& app)
{
    // A braced list is evaluated left to right, so this is the order in which the commands join
    // the app.
    return {AddWriteCommand(app), AddGoalsCommand(app),      AddBatchCommand(app),
            AddCheckCommand(app), AddBcsCommand(app),        AddRulesCommand(app),
            AddRuleCommand(app),  AddCompletionCommand(app), AddHelpCommand(app)};
}

// Edits (insert, delete, replace) from one text to the other.
std::size_t EditDistance(const std::string& from, const std::string& to)
{
    // A single row of the usual edit table: after round i, row[j] is the distance from the first i
    // bytes of `from` to the first j bytes of `to`. It starts as the row for an empty `from`,
    // where j insertions are needed.
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= from.size(); ++i) {
        // Keeps the previous round's row[j - 1], which the inner loop has already overwritten by
        // the time row[j] needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t above = row[j];
            // The three candidates delete a byte of `from`, insert a byte of `to`, or replace one,
            // which is free when the bytes match. "--jsn" to "--json" comes to 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// "; did you mean --node-map?" for an option of the command within a few
// edits of `given`, else nothing.
std::string DidYouMean(const CLI::App& command, const std::string& given)
{
    std::string best;
    // One more than the edits allowed, because the comparison below is strict: a 10-byte option
    // may differ by 2 edits, a 16-byte one by 4. On a tie the option listed first stays.
    std::size_t bestDistance = std::max<std::size_t>(2, given.size() / 4) + 1;
    for (const CLI::Option* option : command.get_options()) {
        // The parser keeps long names without their dashes, so these are put back before
        // comparing; short options are not suggested.
        for (const std::string& name : option->get_lnames()) {
            const std::size_t distance = EditDistance(given, "--" + name);
            if (distance < bestDistance) {
                best = "--" + name;
                bestDistance = distance;
            }
        }
    }
    return best.empty() ? std::string() : "; did you mean " + best + "?";
}

// The parser's message in the tool's own words.
std::string UsageMessage(const CLI::App& app, const CLI::App& command, const CLI::ParseError& error)
{
    const std::string text = error.what();
    // One exception type covers an option repeated, a value missing and a value given to a switch,
    // so the text has to tell them apart. The tests below match the parser library's English
    // wording; if that changes, they fall through to its own message at the end.
    const bool mismatch = dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr;
    // A misspelt option comes first: what it leaves missing (`--time-step
    // needs --duration`, `SETTINGS is missing`) follows from it.
    const std::vector<std::string> extras = app.remaining(true);
    for (const std::string& extra : extras) {
        // A lone "-" is left to count as an argument, not as an option.
        if (extra.size() > 1 && extra[0] == '-') {
            // Cut at the equals sign, so that "--tme-step=0.01" is named and compared as
            // "--tme-step".
            const std::string name = extra.substr(0, extra.find('='));
            return "unknown option " + name + DidYouMean(command, name);
        }
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        return "unexpected argument " + (extras.empty() ? text : QuoteForMessage(extras.front()));
    }
    if (mismatch && text.find("At Most") != std::string::npos) {
        return text.substr(0, text.find(':')) + " is given more than once";
    }
    if (const std::size_t at = text.find(" was given a disallowed flag override");
        mismatch && at != std::string::npos) {
        return "--" + text.substr(0, at) + " takes no value";
    }
    if (mismatch && text.find(" missing") != std::string::npos) {
        return text.substr(0, text.find(':')) + " needs a value";
    }
    // The two are the same object only when the first argument named no command. With a command
    // named, a missing requirement is that command's own and goes on to the rewording below.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && &command == &app) {
        return "a command is needed";
    }
    // Gives an empty string when the phrase does not occur, which the loop below takes as no
    // match.
    const auto replaced = [&text](const char* from, const char* to) {
        const std::size_t at = text.find(from);
        return at == std::string::npos ? std::string() : text.substr(0, at) + to + text.substr(at + std::strlen(from));
    };
    // The first phrase found wins: "SETTINGS is required" becomes "SETTINGS is missing".
    for (const auto& [from, to] : {std::pair{" is required", " is missing"}, std::pair{" requires ", " needs "},
                                   std::pair{" excludes ", " cannot be given with "}}) {
        if (const std::string said = replaced(from, to); !said.empty()) {
            return said;
        }
    }
    return text;
}

// `--version` answers wherever it stands, before the arguments are judged.
bool AsksForVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" the rest are plain arguments, even one spelled "--version".
        if (argument == "--") {
            return false;
        }
        if (argument == "--version") {
            return true;
        }
    }
    return false;
}

// The exit status when the command line is not one the tool runs, or asks
// only for the help or the version.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv)
{
    if (AsksForVersion(argc, argv)) {
        return PrintToStandardOutput(std::string("tandrel-xml ") + TANDREL_VERSION + "\n");
    }
    const CLI::App* named = argc > 1 ? FindCommand(app, argv[1]) : nullptr;
    // Tested before parsing, so that a mistyped command gets the message made for it; a first
    // argument starting with a dash is left to the parser.
    if (argc > 1 && argv[1][0] != '-' && named == nullptr) {
        Report("", UnknownCommand(app, argv[1]));
        return UsageOrInputError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // The parser also throws when help is asked for, with exit code 0; exit() then prints the
        // help and returns the status.
        if (error.get_exit_code() == 0) {
            return app.exit(error); // --help
        }
        const std::string help = named != nullptr ? "tandrel-xml help " + named->get_name() : "tandrel-xml help";
        Report("", UsageMessage(app, named != nullptr ? *named : app, error) + " (see " + help + ")");
        return UsageOrInputError;
    }
    return std::nullopt;
}

int RunChosen(const std::vector<ToolCommand>& commands)
{
    // Caught here and not in ToolMain, whose handler for std::exception would also take this error
    // but lose its subject.
    try {
        for (const ToolCommand& command : commands) {
            // An App tests true once the parser has met it on the command line.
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
    // The app owns the subcommands that the ToolCommand entries point to, so it must outlive them.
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
    ReserveStandardDescriptors();
    try {
        // Must stay in scope until Run returns, since Run works on the argument pointers it hands
        // out.
        CommandLine arguments(argc, argv);
        return Run(arguments.Count(), arguments.Values());
    } catch (const std::bad_alloc&) {
        Report("", "out of memory");
    } catch (const std::exception& error) {
        Report("", error.what());
    }
    // Reached only after one of the handlers above has reported.
    return UsageOrInputError;
}

} // namespace TandrelTool
