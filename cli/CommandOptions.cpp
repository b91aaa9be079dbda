/*
 * Declares the options that several commands share and the validators that go with them. Each
 * option is bound to a variable of the caller, which CLI11 fills while parsing, so those variables
 * must outlive the parse. A validator returns an empty string to accept a value and the message to
 * refuse it, which makes a bad value a usage error before the command runs.
 */
#include "CommandOptions.h"

#include "CheckOutput.h"
#include "JsonInput.h"
#include "ToolError.h"

#include <cmath>
#include <string_view>

namespace TandrelTool {
namespace {

// Digits with at most one point, then an optional exponent, as the job's
// JSON numbers are: no hexadecimal ("0x10"), no "inf" or "nan", nothing
// around the number.
bool IsDecimalNumber(std::string_view text)
{
    std::size_t at = 0;
    // Moves `at` past a run of digits and returns how many there were, so that callers can tell an
    // empty run from a number.
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    // Counts the digits on both sides of the point together: "5." and ".5" pass with one digit
    // each, while "." and "+" have none and are refused.
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        // An exponent needs digits of its own: "1e5" and "1e-5" pass, "1e" and "1e+" do not.
        if (digits() == 0) {
            return false;
        }
    }
    // Anything left over refuses the text: "1.2.3" stops at the second point, at 3 of 5
    // characters.
    return at == text.size();
}

// A time step or duration: zero, a negative number, NaN or infinity would
// give a transient run without meaning.
CLI::Validator FiniteAboveZero()
{
    return CLI::Validator(
        [](std::string& text) {
            double value = 0.0;
            // The form is tested first, so the conversion sees only plain decimal numbers. "0.0"
            // and "-1" have the right form and are refused by their value, and "1e999", too large
            // for a double, is refused whether the conversion fails or gives infinity.
            if (!IsDecimalNumber(text) || !CLI::detail::lexical_cast(text, value) || !std::isfinite(value) ||
                value <= 0.0) {
                return "must be a finite number above 0, not " + QuoteForMessage(text);
            }
            return std::string();
        },
        "");
}

} // namespace

CLI::Validator NonEmptyPath()
{
    return CLI::Validator(
        [](std::string& text) { return text.empty() ? std::string("the path is empty") : std::string(); }, "");
}

namespace {

// A rule id for --ignore, so that a misspelt one is a usage error before
// anything is read.
CLI::Validator KnownRule()
{
    return CLI::Validator(
        [](std::string& text) {
            // Runs the same parser that the command uses and drops its result, so both accept the
            // same ids. Its exception is turned into the returned message that CLI11 expects from
            // a validator.
            try {
                ParseIgnoredRules({text});
            } catch (const ToolInputError& error) {
                return std::string(error.what());
            }
            return std::string();
        },
        "");
}

} // namespace

ProjectOptionsAdded AddProjectOptions(CLI::App& command, ProjectOptions& options)
{
    ProjectOptionsAdded added;
    // A vector option of CLI11 would otherwise go on taking the words after its value, the
    // SETTINGS argument among them. With extra arguments off, each --node takes one value and is
    // repeated for more.
    added.All.push_back(
        command
            .add_option("--node", options.Nodes, "Couple the boundary condition with this GUID text to network node ID")
            ->type_name("GUID=ID")
            ->allow_extra_args(false));
    added.All.push_back(command
                            .add_option("--node-map", options.NodeMapFile,
                                        "JSON object from GUID text to node id (0 to 65535; - for standard input)")
                            ->type_name("FILE.json")
                            ->check(NonEmptyPath()));
    CLI::Option* timeStep =
        command.add_option("--time-step", options.TimeStep, "Time step of a transient run (a number above 0)")
            ->type_name("S")
            ->check(FiniteAboveZero());
    CLI::Option* duration =
        command.add_option("--duration", options.Duration, "Duration of a transient run (a number above 0)")
            ->type_name("D")
            ->check(FiniteAboveZero());
    // Each needs the other, so giving just one of them is a usage error.
    timeStep->needs(duration);
    duration->needs(timeStep);
    added.All.push_back(timeStep);
    added.All.push_back(duration);
    added.TimeStep = timeStep;
    // This flag is added to the command but not to `added.All`, so whatever a caller does with
    // that list leaves it out.
    AddMatchGuidsOption(command, options.MatchGuids);
    return added;
}

void AddMatchGuidsOption(CLI::App& command, bool& matchGuids)
{
    command.add_flag("--match-guids", matchGuids,
                     "Take a node-map key that is the same GUID as exactly one boundary condition's GUID text, "
                     "written otherwise (case, braces, hyphens), as that text; each is noted "
                     "(node-key-taken-as-guid). Without it keys match exactly, as the host's do");
}

void AddIgnoreOption(CLI::App& command, std::vector<std::string>& ignored)
{
    // The delimiter splits "a,b" into two values, and the check then sees each id alone. Without
    // extra arguments, a word after the list is left for the positional arguments.
    command.add_option("--ignore", ignored, "Leave out the findings of these check rules (see README: Check rules)")
        ->type_name("RULE[,RULE]")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(KnownRule());
}

void AddFindingOptions(CLI::App& command, FindingOptions& options, const char* stopped)
{
    AddIgnoreOption(command, options.Ignore);
    // `stopped` completes the help sentence, as in "nothing is written". The option is kept so
    // that --allow-errors can exclude it: the two together are a usage error.
    CLI::Option* strict = command.add_flag(
        "--strict", options.Strict, std::string("A warning of the check stops the run too: nothing is ") + stopped);
    command
        .add_flag("--allow-errors", options.AllowErrors,
                  "An error of the check does not stop the run: it goes on as a host's call would")
        ->excludes(strict);
    command.add_flag("--quiet", options.Quiet,
                     "Print no findings of the check (an error still stops the run; with --allow-errors, no check)");
}

// The argument is not marked as required here; the option is returned so that the caller can set
// that and more.
CLI::Option* AddSettingsArgument(CLI::App& command, std::string& settings)
{
    return command.add_option("SETTINGS", settings, "Project settings document (- for standard input)")
        ->check(NonEmptyPath());
}

} // namespace TandrelTool
