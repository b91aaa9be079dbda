// tandrel-xml goals SETTINGS: each goal's GUID and initial value.

#include "CommandOptions.h"
#include "GoalsOutput.h"
#include "InputFile.h"
#include "ToolCommand.h"
#include "settings/SettingsMemory.h"
#include <tandrelxml/api/TandrelXmlConfig.h>

#include <boost/uuid/uuid_io.hpp>

#include <memory>
#include <new>

namespace TandrelTool {
namespace {

using namespace Tessaly::CorvaneUtils;

// The option parser writes into these members while it reads the command line, and RunGoals reads
// them afterwards, so the object has to outlive AddGoalsCommand.
struct GoalsOptions {
    std::string Settings;
    bool Raw = false;
    bool Json = false;
    FindingOptions Findings;
};

// "SETTINGS:LINE" when the check found the rule's finding on a line.
std::string WithLine(const std::string& name, const std::vector<CheckedProject>& checked, Check::CheckRule rule)
{
    for (const CheckedProject& project : checked) {
        for (const Check::CheckFinding& finding : project.Result.Findings) {
            if (finding.Rule == rule && finding.Line != 0) {
                return name + ":" + std::to_string(finding.Line);
            }
        }
    }
    return name;
}

// Reads the document once, checks that text, collects the goals from the same text and prints them
// last, so a failure on the way leaves standard output without a partial list. The result is the
// exit code.
int RunGoals(const GoalsOptions& options)
{
    const std::string& settings = options.Settings;
    const bool raw = options.Raw;
    const bool json = options.Json;
    const FindingOptions& findings = options.Findings;
    using Check::CheckTopic;
    FindingFilter filter = CommandFilter(findings, {CheckTopic::Reading, CheckTopic::Goals});
    if (raw) {
        // The texts are taken as they are, GUIDs or not.
        filter.Ignored.insert(Check::CheckRule::BadGoalGuid);
    }
    ProjectSpec spec;
    spec.SettingsPath = settings;
    spec.SettingsFromStandardInput = settings == "-";
    const std::string name = SettingsName(spec);
    // The text is shared with the spec because standard input cannot be read a second time. This
    // read stands outside the try block, so its error goes to the caller instead of being reported
    // below.
    spec.SettingsText =
        std::make_shared<const WideString>(ReadInputText(settings, name, spec.SettingsFromStandardInput));
    const WideString& text = *spec.SettingsText;
    std::vector<CheckedProject> checked;
    GoalList goals;
    try {
        // The check reads the text the goals come from; quiet with
        // --allow-errors, nothing would use what it finds.
        if (!findings.Quiet || !findings.AllowErrors) {
            // One tree, done with once checked: its memory goes back with
            // the process.
            Tessaly::CorvaneUtils::SettingsMemory::LeaveToProcessExit();
            const auto progress = std::make_shared<RunProgress>();
            checked = NameChecks({spec}, TandrelXmlConfig::CheckProjects({MakeToolProject(spec, 0, progress)},
                                                                         Check::CheckExtent::FindingsOnly));
        }
        // A returned code ends the command here, before a goal is collected.
        if (const auto stopped = StopForFindings(checked, filter, findings, name, "not printed")) {
            return *stopped;
        }
        if (raw) {
            for (const auto& [guid, value] : TandrelXmlConfig::CollectRawGoalValues(text)) {
                goals.emplace_back(guid, value);
            }
        } else {
            // Boost writes a parsed GUID in lower case with hyphens, so the printed key can differ
            // from the document's spelling; --raw keeps that.
            for (const auto& [guid, value] : TandrelXmlConfig::PopulateAmbientParameterValues(text)) {
                goals.emplace_back(Text::Widen(boost::uuids::to_string(guid)), value);
            }
        }
    } catch (const GuidFormatError& error) {
        // The one message says why nothing is printed.
        Report(WithLine(name, checked, Check::CheckRule::BadGoalGuid), error.what());
        return JobFailed;
    } catch (const DuplicateGuidError& error) {
        Report(WithLine(name, checked, Check::CheckRule::DuplicateGoalGuid), error.what());
        return JobFailed;
    } catch (const std::bad_alloc&) {
        // Without this handler the next one would report exhausted memory as an input error.
        throw;
    } catch (const std::exception& error) {
        Report(name, error.what());
        return UsageOrInputError;
    }
    // Findings wait until the goals are collected, so a GUID error above is not mixed with them.
    // They go to standard error, which keeps standard output fit for a pipe.
    if (!findings.Quiet) {
        PrintToStandardError(FormatFindingLines(checked, filter));
    }
    return PrintToStandardOutput(json ? FormatGoalsJson(goals) : FormatGoalLines(goals));
}

} // namespace

ToolCommand AddGoalsCommand(CLI::App& app)
{
    const auto options = std::make_shared<GoalsOptions>();
    CLI::App* command =
        app.add_subcommand("goals", "Print each goal's GUID and initial value (GUID<TAB>VALUE per line)");
    AddSettingsArgument(*command, options->Settings)->required();
    command->add_flag("--raw", options->Raw, "GUID texts as the document holds them, without GUID parsing");
    command->add_flag("--json", options->Json, "One JSON object instead of lines");
    AddFindingOptions(*command, options->Findings, "printed");
    command->footer("Example:\n  tandrel-xml goals examples/pump-housing.settings --json");
    // The lambda holds its own reference to the options, which keeps them alive until the command
    // runs.
    return ToolCommand{command, [options] { return RunGoals(*options); }};
}

} // namespace TandrelTool
