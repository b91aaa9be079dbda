// tandrel-xml: the library's main job without a host. Writes a coupled
// project's configuration file, lists its goals' initial values, runs a
// host's multi-project call from a job file, or checks beforehand what a
// write will do.

#include "BoundaryConditionList.h"
#include "CheckOutput.h"
#include "CommandLine.h"
#include "CouplingGraph.h"
#include "GoalsOutput.h"
#include "InputFile.h"
#include "JobFile.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "OutputFile.h"
#include "ToolError.h"
#include "ToolProject.h"
#include <tandrelxml/api/TandrelXmlConfig.h>

#include <CLI/CLI.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <string_view>

namespace {

using namespace TandrelTool;
using namespace Tessaly::CorvaneUtils;

enum ExitStatus : int { Done = 0, JobFailed = 1, UsageOrInputError = 2 };

// One line on standard error: "tandrel-xml: SUBJECT: MESSAGE". Control
// characters (a file name may hold them) become spaces so that the line
// stays one line. Allocates nothing, since it also says that memory ran out.
void Report(std::string_view subject, std::string_view message)
{
    char line[512];
    std::size_t used = 0;
    const auto put = [&line, &used](std::string_view text) {
        for (const char c : text) {
            if (used == sizeof line) {
                std::fwrite(line, 1, used, stderr);
                used = 0;
            }
            line[used++] = static_cast<unsigned char>(c) < 0x20 || c == '\x7f' ? ' ' : c;
        }
    };
    put("tandrel-xml: ");
    if (!subject.empty()) {
        put(subject);
        put(": ");
    }
    put(message);
    std::fwrite(line, 1, used, stderr);
    std::fputc('\n', stderr);
}

bool IsOutputStatus(NativeTandrelXmlConfig::ProjectStatus status)
{
    using NativeTandrelXmlConfig::ProjectStatus;
    return status == ProjectStatus::PathHoldsNul || status == ProjectStatus::CannotOpenOutput ||
           status == ProjectStatus::OutputIncomplete;
}

// Text on standard output, all at once; a failed write is an input error.
int PrintToStandardOutput(const std::string& text)
{
    std::cout << text << std::flush;
    if (!std::cout) {
        Report("standard output", "cannot write");
        return UsageOrInputError;
    }
    return Done;
}

// Finding lines on standard error; they add to what a command says and
// never change its status.
void PrintToStandardError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Runs `call`, the library over the tool's projects, and reports what it
// throws; `beforeReport` goes first, unless memory ran out. Returns the exit
// status when it threw.
template <typename Call, typename BeforeReport>
std::optional<int> RunGuarded(const std::vector<ProjectSpec>& specs, const RunProgress& progress, Call&& call,
                              BeforeReport&& beforeReport)
{
    const auto currentName = [&] {
        return progress.CurrentProject ? SettingsName(specs.at(*progress.CurrentProject)) : std::string();
    };
    try {
        call();
        return std::nullopt;
    } catch (const ToolOutputError& error) {
        beforeReport();
        Report(error.Output(), std::string("not written: ") + error.what());
        return JobFailed;
    } catch (const ToolInputError& error) {
        beforeReport();
        Report(error.Subject(), error.what());
        return UsageOrInputError;
    } catch (const std::bad_alloc&) {
        Report(currentName(), "out of memory");
        return UsageOrInputError;
    } catch (const std::exception& error) {
        // The reader's limits: a document the library cannot take in.
        beforeReport();
        Report(currentName(), error.what());
        return UsageOrInputError;
    }
}

// Each project's check beside the settings path that names it in findings.
std::vector<CheckedProject> NameChecks(const std::vector<ProjectSpec>& specs,
                                       std::vector<NativeTandrelXmlConfig::ProjectCheck>&& checks)
{
    std::vector<CheckedProject> named;
    named.reserve(checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        named.push_back(CheckedProject{specs.at(i).SettingsPath, std::move(checks[i])});
    }
    return named;
}

// The check of every project, each read as the write reads it; the exit
// status when one cannot be read.
std::optional<int> CheckSpecs(const std::vector<ProjectSpec>& specs, std::vector<CheckedProject>& checked)
{
    const auto progress = std::make_shared<RunProgress>();
    ProjectCollection projects;
    projects.reserve(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        projects.push_back(MakeToolProject(specs[i], i, progress));
    }
    std::vector<NativeTandrelXmlConfig::ProjectCheck> checks;
    if (const auto failed = RunGuarded(
            specs, *progress, [&] { checks = TandrelXmlConfig::CheckProjects(projects); }, [] {})) {
        return failed;
    }
    checked = NameChecks(specs, std::move(checks));
    return std::nullopt;
}

// What the commands that check on the way do with the findings.
struct FindingOptions {
    std::vector<std::string> Ignore;
    bool Strict = false; // an error or warning stops the run before anything is written
    bool Quiet = false;  // no finding lines
};

std::string Counted(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// Under --strict, the run stops when the check shows an error or warning:
// the findings, then why nothing is written (or printed). The exit status
// when it stops.
std::optional<int> StopForStrict(const std::vector<CheckedProject>& checked, const FindingFilter& filter,
                                 const FindingOptions& options, const std::string& subject, const char* what)
{
    const std::size_t errors = CountShown(checked, filter, NativeTandrelXmlConfig::CheckSeverity::Error);
    const std::size_t warnings = CountShown(checked, filter, NativeTandrelXmlConfig::CheckSeverity::Warning);
    if (errors + warnings == 0) {
        return std::nullopt;
    }
    if (!options.Quiet) {
        PrintToStandardError(FormatFindingLines(checked, filter));
    }
    const std::string found = errors == 0     ? Counted(warnings, "warning")
                              : warnings == 0 ? Counted(errors, "error")
                                              : Counted(errors, "error") + " and " + Counted(warnings, "warning");
    Report(subject, std::string(what) + ": the check found " + found + " (--strict)");
    return JobFailed;
}

// The findings that concern a command: its topics, errors and warnings,
// less the rules ignored.
FindingFilter CommandFilter(const FindingOptions& options, std::set<NativeTandrelXmlConfig::CheckTopic> topics)
{
    FindingFilter filter;
    filter.Ignored = ParseIgnoredRules(options.Ignore);
    filter.Topics = std::move(topics);
    filter.Notes = false;
    return filter;
}

// The run's own message: the project refused or not written, or the
// output that could not be prepared; its exit status.
int ReportRunEnd(const std::vector<ProjectSpec>& specs, const NativeTandrelXmlConfig::ConfigurationResult& result,
                 const std::optional<ToolOutputError>& unprepared)
{
    if (!result.Succeeded()) {
        const ProjectSpec& failed = specs.at(result.ProjectsWritten);
        std::string message = std::string("not written: ") + NativeTandrelXmlConfig::Describe(result.Status);
        if (result.SystemError != 0) {
            message += std::string(": ") + std::strerror(result.SystemError);
        }
        Report(IsOutputStatus(result.Status) ? OutputName(failed) : SettingsName(failed), message);
        return JobFailed;
    }
    if (unprepared) {
        Report(unprepared->Output(), std::string("not written: ") + unprepared->what());
        return JobFailed;
    }
    return Done;
}

// The host's road: every project converted first, then the library's run,
// which reads each settings file when it reaches that project. The library
// writes each project to a path that OutputFiles gives and the tool puts the
// file in place once the project is written. An output that cannot be
// prepared ends the run before its project, as the library would. The check
// rides along the same read; its findings of reading and configuration come
// before the run's own message. `subject` names the run in a --strict stop.
int RunProjects(const std::vector<ProjectSpec>& specs, const FindingOptions& findings, const std::string& subject)
{
    using NativeTandrelXmlConfig::CheckRule;
    using NativeTandrelXmlConfig::CheckTopic;
    FindingFilter filter = CommandFilter(findings, {CheckTopic::Reading, CheckTopic::Configuration});
    if (findings.Strict) {
        std::vector<CheckedProject> checked;
        if (const auto failed = CheckSpecs(specs, checked)) {
            return *failed;
        }
        if (const auto stopped = StopForStrict(checked, filter, findings, subject, "not written")) {
            return *stopped;
        }
    }
    // A refused project's message says what these would.
    filter.Ignored.insert({CheckRule::NoFeaturesBC, CheckRule::NoBCList, CheckRule::NoConvergenceOptions});

    OutputFiles outputs(specs.size());
    std::optional<ToolOutputError> unprepared;
    ProjectCollection projects;
    projects.reserve(specs.size());
    const auto progress = std::make_shared<RunProgress>();
    progress->Reached = [&outputs](std::size_t index) { outputs.CommitUpTo(index); };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        ProjectSpec spec = specs[i];
        try {
            spec.OutputPathText = OutputPathText(outputs.Prepare(spec.OutputPath, OutputName(spec)));
        } catch (const ToolOutputError& error) {
            unprepared = error;
            break;
        }
        projects.push_back(MakeToolProject(spec, i, progress));
    }
    std::vector<NativeTandrelXmlConfig::ProjectCheck> checks;
    const auto printFindings = [&] {
        if (!findings.Quiet) {
            PrintToStandardError(FormatFindingLines(NameChecks(specs, std::move(checks)), filter));
        }
    };
    int status = Done;
    if (const auto failed = RunGuarded(
            specs, *progress,
            [&] {
                // Quiet, nothing would show the findings: the write reads without the check.
                const auto result = findings.Quiet
                                        ? TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects)
                                        : TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(
                                              projects, checks, NativeTandrelXmlConfig::CheckExtent::FindingsOnly);
                outputs.CommitUpTo(result.ProjectsWritten);
                printFindings();
                status = ReportRunEnd(specs, result, unprepared);
            },
            printFindings)) {
        return *failed;
    }
    return status;
}

// One project's inputs on the command line, as `write` and `check` take them.
struct ProjectOptions {
    std::string Settings;
    std::vector<std::string> Nodes;
    std::string NodeMapFile;
    double TimeStep = 0.0;
    double Duration = 0.0;
    bool Transient = false;
};

ProjectSpec SingleProject(const ProjectOptions& options, const std::string& output)
{
    ProjectSpec spec;
    spec.SettingsPath = options.Settings;
    spec.SettingsFromStandardInput = options.Settings == "-";
    spec.OutputPath = output;
    spec.OutputPathText = OutputPathText(output);
    NodeMapBuilder nodeMap;
    if (!options.NodeMapFile.empty()) {
        const bool fromStandardInput = options.NodeMapFile == "-";
        if (fromStandardInput && spec.SettingsFromStandardInput) {
            throw ToolInputError("--node-map", "only one input can be standard input (-)");
        }
        const std::string name = fromStandardInput ? "standard input" : options.NodeMapFile;
        const WideString text = ReadInputText(options.NodeMapFile, name, fromStandardInput);
        JsonValue object;
        try {
            object = ParseJsonText(text);
        } catch (const ToolInputError& error) {
            throw ToolInputError(name, error.what());
        }
        nodeMap.AddObject(object, name);
    }
    for (const std::string& node : options.Nodes) {
        nodeMap.AddOption(node);
    }
    spec.NodeMap = nodeMap.Map();
    if (options.Transient) {
        spec.Transient = TransientSpec{options.TimeStep, options.Duration};
    }
    return spec;
}

// Standard input can be read once, and --strict reads the settings twice.
void HoldStandardInput(ProjectSpec& spec)
{
    if (spec.SettingsFromStandardInput) {
        spec.SettingsText = std::make_shared<const WideString>(ReadInputText("-", SettingsName(spec), true));
    }
}

int RunWrite(const ProjectOptions& options, const std::string& output, const FindingOptions& findings)
{
    ProjectSpec spec = SingleProject(options, output);
    if (findings.Strict) {
        HoldStandardInput(spec);
    }
    return RunProjects({spec}, findings, SettingsName(spec));
}

std::vector<ProjectSpec> JobProjects(const std::string& jobPath)
{
    const WideString text = ReadInputText(jobPath, jobPath);
    const std::string folder = std::filesystem::path(jobPath).parent_path().string();
    std::vector<ProjectSpec> projects = ParseJob(text, folder, jobPath);
    RefuseSelfOverwrites(projects);
    return projects;
}

int RunBatch(const std::string& jobPath, const FindingOptions& findings)
{
    return RunProjects(JobProjects(jobPath), findings, jobPath);
}

int RunGoals(const std::string& settings, bool raw, bool json, const FindingOptions& findings)
{
    using NativeTandrelXmlConfig::CheckTopic;
    FindingFilter filter = CommandFilter(findings, {CheckTopic::Reading, CheckTopic::Goals});
    if (raw) {
        // The texts are taken as they are, GUIDs or not.
        filter.Ignored.insert(NativeTandrelXmlConfig::CheckRule::BadGoalGuid);
    }
    ProjectSpec spec;
    spec.SettingsPath = settings;
    spec.SettingsFromStandardInput = settings == "-";
    const std::string name = SettingsName(spec);
    spec.SettingsText =
        std::make_shared<const WideString>(ReadInputText(settings, name, spec.SettingsFromStandardInput));
    const WideString& text = *spec.SettingsText;
    std::vector<CheckedProject> checked;
    GoalList goals;
    try {
        // The check reads the text the goals come from; quiet and not
        // strict, nothing would use what it finds.
        if (findings.Strict || !findings.Quiet) {
            const auto progress = std::make_shared<RunProgress>();
            checked =
                NameChecks({spec}, TandrelXmlConfig::CheckProjects({MakeToolProject(spec, 0, progress)},
                                                                   NativeTandrelXmlConfig::CheckExtent::FindingsOnly));
        }
        if (findings.Strict) {
            if (const auto stopped = StopForStrict(checked, filter, findings, name, "not printed")) {
                return *stopped;
            }
        }
        if (raw) {
            for (const auto& [guid, value] : TandrelXmlConfig::CollectRawGoalValues(text)) {
                goals.emplace_back(guid, value);
            }
        } else {
            for (const auto& [guid, value] : TandrelXmlConfig::PopulateAmbientParameterValues(text)) {
                goals.emplace_back(Text::Widen(boost::uuids::to_string(guid)), value);
            }
        }
    } catch (const GuidFormatError& error) {
        // The one message says why nothing is printed.
        Report(name, error.what());
        return JobFailed;
    } catch (const DuplicateGuidError& error) {
        Report(name, error.what());
        return JobFailed;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        Report(name, error.what());
        return UsageOrInputError;
    }
    if (!findings.Quiet) {
        PrintToStandardError(FormatFindingLines(checked, filter));
    }
    return PrintToStandardOutput(json ? FormatGoalsJson(goals) : FormatGoalLines(goals));
}

struct CheckOptions {
    ProjectOptions Project;
    std::string Job;
    bool Json = false;
    std::string Dot;
    std::vector<std::string> Ignore;
};

int RunCheck(const CheckOptions& options)
{
    FindingFilter filter;
    filter.Ignored = ParseIgnoredRules(options.Ignore);
    if (options.Project.Settings.empty() == options.Job.empty()) {
        throw ToolInputError("check needs SETTINGS or --job JOB.json (see tandrel-xml --help)");
    }
    if (options.Dot == "-" && options.Json) {
        throw ToolInputError("--dot", "--dot - and --json both write standard output: give --dot a file");
    }
    const std::vector<ProjectSpec> specs =
        options.Job.empty() ? std::vector<ProjectSpec>{SingleProject(options.Project, "")} : JobProjects(options.Job);
    std::vector<CheckedProject> checked;
    if (const auto failed = CheckSpecs(specs, checked)) {
        return *failed;
    }
    const int status =
        CountShown(checked, filter, NativeTandrelXmlConfig::CheckSeverity::Error) == 0 ? Done : JobFailed;
    if (!options.Dot.empty()) {
        std::vector<CoupledProject> coupled;
        for (std::size_t i = 0; i < checked.size(); ++i) {
            coupled.push_back(CoupledProject{&checked[i], &specs[i].NodeMap});
        }
        const std::string dot = FormatCouplingDot(coupled);
        if (options.Dot == "-") {
            const int printed = PrintToStandardOutput(dot);
            return printed == Done ? status : printed;
        }
        try {
            WriteOutputFile(options.Dot, options.Dot, dot);
        } catch (const ToolOutputError& error) {
            Report(error.Output(), std::string("not written: ") + error.what());
            return UsageOrInputError;
        }
    }
    std::string text;
    if (options.Json) {
        text = FormatCheckJson(checked, filter);
    } else {
        text = FormatFindingLines(checked, filter);
        text += text.empty() ? "" : "\n";
        text += FormatPlanTables(checked);
    }
    const int printed = PrintToStandardOutput(text);
    return printed == Done ? status : printed;
}

int RunBcs(const std::string& settings, bool json, bool nodeMapTemplate)
{
    ProjectSpec spec;
    spec.SettingsPath = settings;
    spec.SettingsFromStandardInput = settings == "-";
    std::vector<CheckedProject> checked;
    if (const auto failed = CheckSpecs({spec}, checked)) {
        return *failed;
    }
    const NativeTandrelXmlConfig::ProjectPlan& plan = checked.front().Result.Plan;
    if (plan.Status != NativeTandrelXmlConfig::ProjectStatus::Written) {
        Report(SettingsName(spec),
               std::string("no boundary conditions: ") + NativeTandrelXmlConfig::Describe(plan.Status));
        return JobFailed;
    }
    return PrintToStandardOutput(nodeMapTemplate ? FormatNodeMapTemplate(plan)
                                 : json          ? FormatBoundaryConditionsJson(settings, plan)
                                                 : FormatBoundaryConditionTable(plan));
}

// A time step or duration: zero, a negative number, NaN or infinity would
// give a transient run without meaning.
CLI::Validator FiniteAboveZero()
{
    return CLI::Validator(
        [](std::string& text) {
            double value = 0.0;
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value <= 0.0) {
                return "must be a finite number above 0, not " + QuoteForMessage(text);
            }
            return std::string();
        },
        "");
}

// A rule id for --ignore, so that a misspelt one is a usage error before
// anything is read.
CLI::Validator KnownRule()
{
    return CLI::Validator(
        [](std::string& text) {
            try {
                ParseIgnoredRules({text});
            } catch (const ToolInputError& error) {
                return std::string(error.what());
            }
            return std::string();
        },
        "");
}

// --node, --node-map, --time-step and --duration, as `write` and `check`
// take them. The time step's count says that the run is transient.
struct ProjectOptionsAdded {
    std::vector<CLI::Option*> All;
    CLI::Option* TimeStep = nullptr;
};

ProjectOptionsAdded AddProjectOptions(CLI::App& command, ProjectOptions& options)
{
    ProjectOptionsAdded added;
    added.All.push_back(
        command
            .add_option("--node", options.Nodes, "Couple the boundary condition with this GUID text to network node ID")
            ->type_name("GUID=ID")
            ->allow_extra_args(false));
    added.All.push_back(command
                            .add_option("--node-map", options.NodeMapFile,
                                        "JSON object from GUID text to node id (0 to 65535; - for standard input)")
                            ->type_name("FILE.json"));
    CLI::Option* timeStep =
        command.add_option("--time-step", options.TimeStep, "Time step of a transient run (a number above 0)")
            ->type_name("S")
            ->check(FiniteAboveZero());
    CLI::Option* duration =
        command.add_option("--duration", options.Duration, "Duration of a transient run (a number above 0)")
            ->type_name("D")
            ->check(FiniteAboveZero());
    timeStep->needs(duration);
    duration->needs(timeStep);
    added.All.push_back(timeStep);
    added.All.push_back(duration);
    added.TimeStep = timeStep;
    return added;
}

void AddIgnoreOption(CLI::App& command, std::vector<std::string>& ignored)
{
    command.add_option("--ignore", ignored, "Leave out the findings of these check rules (see README: Check rules)")
        ->type_name("RULE[,RULE]")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(KnownRule());
}

// --ignore, --strict and --quiet of the commands that check on the way.
void AddFindingOptions(CLI::App& command, FindingOptions& options, const char* stopped)
{
    AddIgnoreOption(command, options.Ignore);
    command.add_flag("--strict", options.Strict,
                     std::string("An error or warning of the check stops the run: nothing is ") + stopped);
    command.add_flag("--quiet", options.Quiet, "Print no findings of the check");
}

// The tool's commands as the command line knows them, so that the help, the
// unknown-command message and the man page follow every command added.
std::vector<const CLI::App*> Commands(const CLI::App& app)
{
    return app.get_subcommands([](const CLI::App*) { return true; });
}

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
    const char* separator = " ";
    for (const CLI::App* command : Commands(app)) {
        message += separator + command->get_name();
        separator = ", ";
    }
    return message + "; see tandrel-xml --help)";
}

std::string HelpOf(const CLI::App& app, const CLI::App& command)
{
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

int Run(int argc, char** argv)
{
    CLI::App app("Writes the configuration files of coupled Tessaly/Corvane runs and reads goal initial values.",
                 "tandrel-xml");
    // "/x" is a path on every system, an option nowhere.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("tandrel-xml ") + TANDREL_VERSION);
    app.require_subcommand(1);
    app.footer("Examples:\n"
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

    ProjectOptions write;
    std::string writeOutput;
    FindingOptions writeFindings;
    CLI::App* writeCommand = app.add_subcommand(
        "write", "Write one project's configuration file (transient with --time-step and --duration)");
    writeCommand->add_option("SETTINGS", write.Settings, "Project settings document (- for standard input)")
        ->required();
    writeCommand->add_option("OUTPUT", writeOutput, "Configuration file to write (- for standard output)")->required();
    CLI::Option* writeTimeStep = AddProjectOptions(*writeCommand, write).TimeStep;
    AddFindingOptions(*writeCommand, writeFindings, "written");
    writeCommand->footer("Example:\n  tandrel-xml write examples/pump-housing.settings out.xml "
                         "--node '{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}=12' --time-step 0.01 --duration 3600");

    std::string goalsSettings;
    bool raw = false;
    bool json = false;
    FindingOptions goalsFindings;
    CLI::App* goalsCommand =
        app.add_subcommand("goals", "Print each goal's GUID and initial value (GUID<TAB>VALUE per line)");
    goalsCommand->add_option("SETTINGS", goalsSettings, "Project settings document (- for standard input)")->required();
    goalsCommand->add_flag("--raw", raw, "GUID texts as the document holds them, without GUID parsing");
    goalsCommand->add_flag("--json", json, "One JSON object instead of lines");
    AddFindingOptions(*goalsCommand, goalsFindings, "printed");
    goalsCommand->footer("Example:\n  tandrel-xml goals examples/pump-housing.settings --json");

    std::string jobPath;
    FindingOptions batchFindings;
    CLI::App* batchCommand = app.add_subcommand(
        "batch", "Run a job of several projects in order, stopping at the first failure (paths relative to the job)");
    batchCommand->add_option("JOB", jobPath, "Job file (JSON)")->required();
    AddFindingOptions(*batchCommand, batchFindings, "written (every project is checked first)");
    batchCommand->footer("Example:\n  tandrel-xml batch examples/transient-job.json\n"
                         "Job: {\"projects\": [{\"settings\": PATH, \"output\": PATH, \"nodeMap\": {GUID: ID},\n"
                         "                     \"transient\": {\"timeStep\": S, \"duration\": D} or null}, ...]}");

    CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "Say what a write of a project (or a job) will do and what will go wrong in it; writes nothing");
    CLI::Option* checkSettings = checkCommand->add_option("SETTINGS", check.Project.Settings,
                                                          "Project settings document (- for standard input)");
    const ProjectOptionsAdded checkProject = AddProjectOptions(*checkCommand, check.Project);
    CLI::Option* checkJob = checkCommand->add_option("--job", check.Job, "Check every project of a job file instead")
                                ->type_name("JOB.json");
    for (CLI::Option* projectOption : checkProject.All) {
        checkJob->excludes(projectOption);
    }
    checkJob->excludes(checkSettings);
    checkCommand->add_flag("--json", check.Json, "One JSON object instead of finding lines and tables");
    checkCommand
        ->add_option("--dot", check.Dot,
                     "Write the coupling as a Graphviz graph (- for standard output, instead "
                     "of the findings and tables)")
        ->type_name("FILE");
    AddIgnoreOption(*checkCommand, check.Ignore);
    checkCommand->footer("Examples:\n  tandrel-xml check examples/pump-housing.settings "
                         "--node-map examples/pump-housing.nodemap.json --time-step 0.01 --duration 3600\n"
                         "  tandrel-xml check --job examples/transient-job.json --json\n"
                         "  tandrel-xml check --job examples/transient-job.json --dot - | dot -Tsvg > coupling.svg\n"
                         "Findings: SETTINGS:LINE: SEVERITY: RULE: MESSAGE [PATH]\n"
                         "Exit status: 0 no error found, 1 an error found, 2 usage or input error");

    std::string bcsSettings;
    bool bcsJson = false;
    bool bcsTemplate = false;
    CLI::App* bcsCommand = app.add_subcommand(
        "bcs", "List a document's boundary conditions (index, GUID, Name, Type, faces), to write its node map");
    bcsCommand->add_option("SETTINGS", bcsSettings, "Project settings document (- for standard input)")->required();
    CLI::Option* bcsJsonFlag = bcsCommand->add_flag("--json", bcsJson, "One JSON object instead of a table");
    bcsCommand
        ->add_flag("--template", bcsTemplate, "A node map with every GUID text mapped to null, for you to fill in")
        ->excludes(bcsJsonFlag);
    bcsCommand->footer("Example:\n  tandrel-xml bcs examples/pump-housing.settings --template > map.json");

    // Last, so that the listing ends with it.
    std::string helpTopic;
    CLI::App* helpCommand = app.add_subcommand("help", "Print the help of the tool, or of one command");
    helpCommand->add_option("COMMAND", helpTopic, "The command to explain");
    helpCommand->footer("Example:\n  tandrel-xml help write");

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
    write.Transient = writeTimeStep->count() > 0;
    check.Project.Transient = checkProject.TimeStep->count() > 0;

    try {
        if (*helpCommand) {
            return RunHelp(app, helpTopic);
        }
        if (*writeCommand) {
            return RunWrite(write, writeOutput, writeFindings);
        }
        if (*goalsCommand) {
            return RunGoals(goalsSettings, raw, json, goalsFindings);
        }
        if (*checkCommand) {
            return RunCheck(check);
        }
        if (*bcsCommand) {
            return RunBcs(bcsSettings, bcsJson, bcsTemplate);
        }
        return RunBatch(jobPath, batchFindings);
    } catch (const ToolInputError& error) {
        Report(error.Subject(), error.what());
        return UsageOrInputError;
    }
}

} // namespace

int main(int argc, char** argv)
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
