#pragma once

#include "CheckOutput.h"
#include "NodeMapInput.h"
#include "ToolProject.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the tool's commands share: how a run reports, prints and stops, and
// the host's road that `write` and `batch` take.
namespace TandrelTool {

enum ExitStatus : int { Done = 0, JobFailed = 1, UsageOrInputError = 2 };

// One line on standard error: "tandrel-xml: SUBJECT: MESSAGE". Control
// characters (a file name may hold them) become spaces so that the line
// stays one line. Allocates nothing, since it also says that memory ran out.
void Report(std::string_view subject, std::string_view message);

// Text on standard output, all at once; a failed write is an input error.
int PrintToStandardOutput(const std::string& text);

// Finding lines on standard error; they add to what a command says and
// never change its status.
void PrintToStandardError(const std::string& text);

// What the commands that check on the way do with the findings.
struct FindingOptions {
    std::vector<std::string> Ignore;
    bool Strict = false;      // a warning stops the run too
    bool AllowErrors = false; // an error does not stop the run: the host's road
    bool Quiet = false;       // no finding lines (with AllowErrors: no check at all)
};

// The findings that concern a command: its topics, errors and warnings,
// less the rules ignored.
FindingFilter CommandFilter(const FindingOptions& options, std::set<Check::CheckTopic> topics);

// Each project's check beside the settings path that names it in findings.
std::vector<CheckedProject> NameChecks(const std::vector<ProjectSpec>& specs,
                                       std::vector<Check::ProjectCheck>&& checks);

// The check of every project, each read as the write reads it; the exit
// status when one cannot be read.
// Where a run stopped (the project, from 0, when known) and what was said.
struct RunStop {
    std::optional<std::size_t> At;
    std::string Why;
};
std::optional<int> CheckSpecs(const std::vector<ProjectSpec>& specs, std::vector<CheckedProject>& checked,
                              RunStop* stop = nullptr);

// Unless --allow-errors, the run stops when the check shows an error (or,
// under --strict, a warning): the findings, then why nothing is written (or
// printed). The exit status when it stops.
std::optional<int> StopForFindings(const std::vector<CheckedProject>& checked, const FindingFilter& filter,
                                   const FindingOptions& options, const std::string& subject, const char* what);

// The host's road for `write` and `batch`: every project converted first,
// then the library's run; `subject` names the run in a --strict stop.
// `sayWhatWasDone` (batch): a run that stops ends with one line, RunSummary.
int RunProjects(const std::vector<ProjectSpec>& specs, const FindingOptions& findings, const std::string& subject,
                bool sayWhatWasDone = false);

// "written: 2 of 5 projects (1, 2); stopped at project 3: WHY" (`stoppedAt`
// counts from 0; none when the run cannot tell).
std::string RunSummary(std::size_t written, std::size_t total, std::optional<std::size_t> stoppedAt,
                       const std::string& why);

// One project's inputs on the command line, as `write` and `check` take them.
struct ProjectOptions {
    std::string Settings;
    std::vector<std::string> Nodes;
    std::string NodeMapFile;
    double TimeStep = 0.0;
    double Duration = 0.0;
    bool Transient = false;
    bool MatchGuids = false;
};

// The project of `write` or `check`, its node map read and merged.
ProjectSpec SingleProject(const ProjectOptions& options, const std::string& output);

// Rethrows a null node id with the boundary condition its key names in the
// project's document, when the document can be read for it.
[[noreturn]] void ThrowNamingBoundaryCondition(const NullNodeIdError& error, const ProjectSpec& spec);

// A job file's projects ("-": standard input); a job that would lose a file
// is refused (RefuseSelfOverwrites). `matchGuids` (--match-guids) turns GUID
// matching on for every project.
std::vector<ProjectSpec> JobProjects(const std::string& jobPath, bool matchGuids = false);

} // namespace TandrelTool
