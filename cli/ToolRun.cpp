#include "ToolRun.h"

#include "InputFile.h"
#include "JobFile.h"
#include "JsonInput.h"
#include "JsonOutput.h"
#include "NodeMapInput.h"
#include "OutputFile.h"
#include "ToolError.h"
#include "platform/Utf8.h"
#include <tandrelxml/api/TandrelXmlConfig.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>

namespace TandrelTool {

using namespace Tessaly::CorvaneUtils;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

namespace {

bool IsOutputStatus(NativeTandrelXmlConfig::ProjectStatus status)
{
    using NativeTandrelXmlConfig::ProjectStatus;
    return status == ProjectStatus::PathHoldsNul || status == ProjectStatus::CannotOpenOutput ||
           status == ProjectStatus::OutputIncomplete;
}

// Runs `call`, the library over the tool's projects, and reports what it
// throws; `beforeReport` goes first, unless memory ran out. Returns the exit
// status when it threw.
template <typename Call, typename BeforeReport>
std::optional<int> RunGuarded(const std::vector<ProjectSpec>& specs, const RunProgress& progress, Call&& call,
                              BeforeReport&& beforeReport, std::string* said = nullptr)
{
    const auto currentName = [&] {
        return progress.CurrentProject ? SettingsName(specs.at(*progress.CurrentProject)) : std::string();
    };
    const auto say = [said](std::string_view subject, const std::string& message) {
        Report(subject, message);
        if (said != nullptr) {
            *said = message;
        }
    };
    try {
        call();
        return std::nullopt;
    } catch (const ToolOutputError& error) {
        beforeReport();
        say(error.Output(), std::string("not written: ") + error.what());
        return JobFailed;
    } catch (const ToolInputError& error) {
        beforeReport();
        say(error.Subject(), error.what());
        return UsageOrInputError;
    } catch (const std::bad_alloc&) {
        Report(currentName(), "out of memory");
        return UsageOrInputError;
    } catch (const std::exception& error) {
        // The reader's limits: a document the library cannot take in.
        beforeReport();
        say(currentName(), error.what());
        return UsageOrInputError;
    }
}

std::string Counted(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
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

// The path the library writes each project to, as OutputFiles gives it;
// the run ends before the first output that cannot be prepared
// (`unprepared`).
std::vector<WideString> PrepareOutputs(const std::vector<ProjectSpec>& specs, OutputFiles& outputs,
                                       std::optional<ToolOutputError>& unprepared)
{
    std::vector<WideString> paths;
    paths.reserve(specs.size());
    for (const ProjectSpec& spec : specs) {
        try {
            paths.push_back(OutputPathText(outputs.Prepare(spec.OutputPath, OutputName(spec))));
        } catch (const ToolOutputError& error) {
            unprepared = error;
            break;
        }
    }
    return paths;
}

ProjectCollection MakeProjects(const std::vector<ProjectSpec>& specs, const std::vector<WideString>& paths,
                               const std::shared_ptr<RunProgress>& progress)
{
    ProjectCollection projects;
    projects.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ProjectSpec spec = specs[i];
        spec.OutputPathText = paths[i];
        projects.push_back(MakeToolProject(spec, i, progress));
    }
    return projects;
}

// Standard input can be read once, and a check before the write reads the
// settings twice: the project records with its text held.
std::optional<std::vector<ProjectSpec>> HoldStandardInput(const std::vector<ProjectSpec>& specs)
{
    std::optional<std::vector<ProjectSpec>> held;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].SettingsFromStandardInput && !specs[i].SettingsText) {
            if (!held) {
                held = specs;
            }
            (*held)[i].SettingsText =
                std::make_shared<const WideString>(ReadInputText("-", SettingsName(specs[i]), true));
        }
    }
    return held;
}

} // namespace

std::string RunSummary(std::size_t written, std::size_t total, std::optional<std::size_t> stoppedAt,
                       const std::string& why)
{
    std::string line = "written: " + std::to_string(written) + " of " + Counted(total, "project");
    for (std::size_t i = 0; i < written; ++i) {
        line += (i == 0 ? " (" : ", ") + std::to_string(i + 1);
    }
    line += written > 0 ? "); stopped" : "; stopped";
    if (stoppedAt) {
        line += " at project " + std::to_string(*stoppedAt + 1);
    }
    return line + ": " + why;
}

void ThrowNamingBoundaryCondition(const NullNodeIdError& error, const ProjectSpec& spec)
{
    std::string named;
    // Standard input can be read only once: the write's own read is it.
    if (!spec.SettingsFromStandardInput) {
        try {
            ProjectSpec bare;
            bare.SettingsPath = spec.SettingsPath;
            const auto progress = std::make_shared<RunProgress>();
            const ProjectCollection projects{MakeToolProject(bare, 0, progress)};
            const auto checks = TandrelXmlConfig::CheckProjects(projects);
            for (const Check::PlannedBoundaryCondition& bc : checks.front().Plan.BoundaryConditions) {
                if (Utf8::EncodeCodePoints(bc.Guid) == error.Key()) {
                    named = " for BC[" + std::to_string(bc.Index) + "]";
                    if (bc.Name) {
                        named += ' ';
                        AppendJsonString(named, *bc.Name);
                    }
                    break;
                }
            }
        } catch (const std::exception&) {
            // A document that cannot be read: the message stays as it is.
        }
    }
    throw ToolInputError(error.Subject(), error.what() + named);
}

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

FindingFilter CommandFilter(const FindingOptions& options, std::set<Check::CheckTopic> topics)
{
    FindingFilter filter;
    filter.Ignored = ParseIgnoredRules(options.Ignore);
    filter.Topics = std::move(topics);
    filter.Notes = false;
    return filter;
}

std::vector<CheckedProject> NameChecks(const std::vector<ProjectSpec>& specs, std::vector<Check::ProjectCheck>&& checks)
{
    std::vector<CheckedProject> named;
    named.reserve(checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        named.push_back(CheckedProject{specs.at(i).SettingsPath, std::move(checks[i]), specs.at(i).OutputPath});
    }
    AddCollisionFindings(specs, named);
    return named;
}

std::optional<int> CheckSpecs(const std::vector<ProjectSpec>& specs, std::vector<CheckedProject>& checked,
                              RunStop* stop)
{
    const auto progress = std::make_shared<RunProgress>();
    ProjectCollection projects;
    projects.reserve(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        projects.push_back(MakeToolProject(specs[i], i, progress));
    }
    std::vector<Check::ProjectCheck> checks;
    std::string said;
    if (const auto failed = RunGuarded(
            specs, *progress, [&] { checks = TandrelXmlConfig::CheckProjects(projects); }, [] {}, &said)) {
        if (stop != nullptr) {
            *stop = RunStop{progress->CurrentProject, said};
        }
        return failed;
    }
    checked = NameChecks(specs, std::move(checks));
    return std::nullopt;
}

std::optional<int> StopForFindings(const std::vector<CheckedProject>& checked, const FindingFilter& filter,
                                   const FindingOptions& options, const std::string& subject, const char* what)
{
    if (options.AllowErrors) {
        return std::nullopt;
    }
    const std::size_t errors = CountShown(checked, filter, Check::CheckSeverity::Error);
    const std::size_t warnings = options.Strict ? CountShown(checked, filter, Check::CheckSeverity::Warning) : 0;
    if (errors + warnings == 0) {
        return std::nullopt;
    }
    if (!options.Quiet) {
        PrintToStandardError(FormatFindingLines(checked, filter));
    }
    const std::string found = errors == 0     ? Counted(warnings, "warning")
                              : warnings == 0 ? Counted(errors, "error")
                                              : Counted(errors, "error") + " and " + Counted(warnings, "warning");
    Report(subject, std::string(what) + ": the check found " + found + (options.Strict ? " (--strict)" : ""));
    return JobFailed;
}

// Every project converted first, then the library's run, which reads each
// settings file when it reaches that project. The library writes each
// project to a path that OutputFiles gives; the check rides along the same
// read, and its findings of reading and configuration come before the run's
// own message. An output that cannot be prepared ends the run before its
// project, as the library would.
//
// Where each file is put in place: with --allow-errors, once the library
// says its project is written (the host's road); otherwise once the run's
// findings show no error, so that an error leaves every output as it was.
// A job, --strict, or an output written in place (a device, a pipe) is
// checked in full before anything is written instead.
int RunProjects(const std::vector<ProjectSpec>& specs, const FindingOptions& findings, const std::string& subject,
                bool sayWhatWasDone)
{
    using Check::CheckRule;
    using Check::CheckTopic;
    FindingFilter filter = CommandFilter(findings, {CheckTopic::Reading, CheckTopic::Configuration});
    const FindingFilter refusalsShown = filter;
    // A refused project's message says what these would.
    filter.Ignored.insert({CheckRule::NoFeaturesBC, CheckRule::NoBCList, CheckRule::NoConvergenceOptions});

    OutputFiles outputs(specs.size());
    std::optional<ToolOutputError> unprepared;
    const std::vector<WideString> paths = PrepareOutputs(specs, outputs, unprepared);
    // What a stopped batch did, in its last line (and in the line a signal
    // that stops it says).
    std::size_t committed = 0;
    const auto sayStopped = [&](std::optional<std::size_t> stoppedAt, const std::string& why) {
        if (sayWhatWasDone) {
            Report(subject, RunSummary(committed, specs.size(), stoppedAt, why));
        }
    };
    // The first project whose findings stop the run, and what they are.
    const auto sayStoppedByCheck = [&](const std::vector<CheckedProject>& checked, const FindingFilter& shown) {
        for (std::size_t i = 0; i < checked.size(); ++i) {
            const std::vector<CheckedProject> one{checked[i]};
            if (CountShown(one, shown, Check::CheckSeverity::Error) != 0) {
                return sayStopped(i, "its check found an error");
            }
            if (findings.Strict && CountShown(one, shown, Check::CheckSeverity::Warning) != 0) {
                return sayStopped(i, "its check found a warning (--strict)");
            }
        }
    };
    if (sayWhatWasDone) {
        SetInterruptLine("tandrel-xml: " + subject + ": " + RunSummary(0, specs.size(), 0, "interrupted"));
    }
    const bool checkFirst = findings.Strict || (!findings.AllowErrors && (specs.size() > 1 || outputs.WritesInPlace()));
    std::optional<std::vector<ProjectSpec>> held;
    if (checkFirst) {
        held = HoldStandardInput(specs);
        std::vector<CheckedProject> checked;
        RunStop stop;
        if (const auto failed = CheckSpecs(held ? *held : specs, checked, &stop)) {
            sayStopped(stop.At, stop.Why.empty() ? std::string("see above") : stop.Why);
            return *failed;
        }
        const FindingFilter& shown = findings.Strict ? refusalsShown : filter;
        if (const auto stopped = StopForFindings(checked, shown, findings, subject, "not written")) {
            sayStoppedByCheck(checked, shown);
            return *stopped;
        }
    }
    const auto progress = std::make_shared<RunProgress>();
    const ProjectCollection projects = MakeProjects(held ? *held : specs, paths, progress);
    const bool commitWhenWritten = findings.AllowErrors || checkFirst;
    const NativeTandrelXmlConfig::ProjectWrittenCallback written = [&](std::size_t index) {
        if (commitWhenWritten) {
            outputs.CommitUpTo(index + 1);
            committed = index + 1;
            if (sayWhatWasDone && committed < specs.size()) {
                SetInterruptLine("tandrel-xml: " + subject + ": " +
                                 RunSummary(committed, specs.size(), committed, "interrupted"));
            }
        }
    };
    std::vector<Check::ProjectCheck> checks;
    std::vector<CheckedProject> checked;
    const auto printFindings = [&] {
        if (!findings.Quiet) {
            if (checked.empty()) {
                checked = NameChecks(specs, std::move(checks));
            }
            PrintToStandardError(FormatFindingLines(checked, filter));
        }
    };
    int status = Done;
    std::string said;
    if (const auto failed = RunGuarded(
            specs, *progress,
            [&] {
                // Nothing would show the findings or act on them: the write reads without the check.
                const auto result = findings.Quiet && findings.AllowErrors
                                        ? TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects, written)
                                        : TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(
                                              projects, checks, Check::CheckExtent::WriteFindingsOnly, written);
                // A refused project is written by no one: its own message says why.
                if (!commitWhenWritten && result.Succeeded()) {
                    checked = NameChecks(specs, std::move(checks));
                    if (const auto stopped = StopForFindings(checked, filter, findings, subject, "not written")) {
                        status = *stopped;
                        sayStoppedByCheck(checked, filter);
                        return;
                    }
                    outputs.CommitUpTo(result.ProjectsWritten);
                    committed = result.ProjectsWritten;
                }
                printFindings();
                status = ReportRunEnd(specs, result, unprepared);
                if (!result.Succeeded()) {
                    std::string why = NativeTandrelXmlConfig::Describe(result.Status);
                    if (result.SystemError != 0) {
                        why += std::string(": ") + std::strerror(result.SystemError);
                    }
                    sayStopped(result.ProjectsWritten, why);
                } else if (unprepared) {
                    sayStopped(result.ProjectsWritten, unprepared->what());
                }
            },
            printFindings, &said)) {
        sayStopped(progress->CurrentProject, said.empty() ? std::string("see above") : said);
        SetInterruptLine("");
        return *failed;
    }
    SetInterruptLine("");
    return status;
}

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
        try {
            nodeMap.AddFile(options.NodeMapFile, name, fromStandardInput);
        } catch (const NullNodeIdError& error) {
            ThrowNamingBoundaryCondition(error, spec);
        }
    }
    for (const std::string& node : options.Nodes) {
        nodeMap.AddOption(node);
    }
    spec.NodeMap = nodeMap.TakeMap();
    spec.MatchGuids = options.MatchGuids;
    if (options.Transient) {
        spec.Transient = TransientSpec{options.TimeStep, options.Duration};
    }
    return spec;
}

std::vector<ProjectSpec> JobProjects(const std::string& jobPath, bool matchGuids)
{
    std::vector<ProjectSpec> projects = ReadJob(jobPath, matchGuids);
    RefuseSelfOverwrites(projects);
    return projects;
}

} // namespace TandrelTool
