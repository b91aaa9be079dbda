// tandrel-xml batch JOB: a host's multi-project call from a job file.

#include "CommandOptions.h"
#include "ToolCommand.h"

#include <memory>

namespace TandrelTool {

ToolCommand AddBatchCommand(CLI::App& app)
{
    struct BatchOptions {
        std::string Job;
        FindingOptions Findings;
        bool MatchGuids = false;
    };
    // CLI11 keeps references to these fields and fills them while parsing, after this function has
    // returned. The closure returned below shares ownership, so the fields live as long as the
    // command that reads them.
    const auto options = std::make_shared<BatchOptions>();
    CLI::App* command = app.add_subcommand(
        "batch", "Run a job of several projects in order, stopping at the first failure (paths relative to the job)");
    command->add_option("JOB", options->Job, "Job file (JSON; - for standard input)")
        ->required()
        ->check(NonEmptyPath());
    AddFindingOptions(*command, options->Findings, "written (every project is checked first)");
    AddMatchGuidsOption(*command, options->MatchGuids);
    command->footer("Example:\n  tandrel-xml batch examples/transient-job.json\n"
                    "Job: {\"projects\": [{\"settings\": PATH, \"output\": PATH, \"nodeMap\": {GUID: ID} or FILE,\n"
                    "                     \"transient\": {\"timeStep\": S, \"duration\": D} or null,\n"
                    "                     \"matchGuids\": true or false}, ...]}");
    // The job is opened only when the command runs, since its path is not known before parsing. A
    // job given as - is passed on under the name "standard input", so that it does not appear as a
    // bare dash.
    return ToolCommand{command, [options] {
                           return RunProjects(JobProjects(options->Job, options->MatchGuids), options->Findings,
                                              options->Job == "-" ? "standard input" : options->Job, true);
                       }};
}

} // namespace TandrelTool
