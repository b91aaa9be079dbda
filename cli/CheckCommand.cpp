// tandrel-xml check: what a write of a project or a job will do and what
// will go wrong in it; writes nothing.

#include "CommandOptions.h"
#include "CouplingGraph.h"
#include "GraphvizRender.h"
#include "JobFile.h"
#include "OutputFile.h"
#include "ToolCommand.h"
#include "ToolError.h"
#include "settings/SettingsMemory.h"

#include <memory>

namespace TandrelTool {
namespace {

using namespace Tessaly::CorvaneUtils;

// Filled by the parser and read by RunCheck. Project.Settings and Job are alternatives, and an
// empty Dot or Svg means that output was not asked for.
struct CheckOptions {
    ProjectOptions Project;
    std::string Job;
    bool Json = false;
    std::string Dot;
    std::string Svg;
    std::vector<std::string> Ignore;
};

// Sorts out the options, checks every project, then writes the graphs and last the findings.
// Unusable options are thrown as ToolInputError, while a graph that can't be written is reported
// here and returned as UsageOrInputError.
int RunCheck(const CheckOptions& options)
{
    FindingFilter filter;
    // Done before any project is read, so that a mistyped rule id ends the command at once.
    filter.Ignored = ParseIgnoredRules(options.Ignore);
    // Equal means both are missing or both are given; exactly one has to be there.
    if (options.Project.Settings.empty() == options.Job.empty()) {
        throw ToolInputError("check needs SETTINGS or --job JOB.json (see tandrel-xml help check)");
    }
    if (options.Dot == "-" && options.Json) {
        throw ToolInputError("--dot", "--dot - and --json both write standard output: give --dot a file");
    }
    const std::vector<ProjectSpec> specs = options.Job.empty()
                                               ? std::vector<ProjectSpec>{SingleProject(options.Project, "")}
                                               : ReadJob(options.Job, options.Project.MatchGuids);
    if (specs.size() == 1) {
        // One tree, done with once checked: its memory goes back with the
        // process (a job's trees are released one by one, as they go).
        Tessaly::CorvaneUtils::SettingsMemory::LeaveToProcessExit();
    }
    std::vector<CheckedProject> checked;
    if (const auto failed = CheckSpecs(specs, checked)) {
        return *failed;
    }
    // Only errors the filter shows count: a project whose single error is of an ignored rule gives
    // 0 and so Done. The status is settled before any output, which can replace it only by
    // failing.
    const int status = CountShown(checked, filter, Check::CheckSeverity::Error) == 0 ? Done : JobFailed;
    if (!options.Dot.empty() || !options.Svg.empty()) {
        std::vector<CoupledProject> coupled;
        for (std::size_t i = 0; i < checked.size(); ++i) {
            // Pairs a result with its spec by index, so `checked` must hold one entry per spec in
            // the same order. The entries point into both vectors, and neither may change until
            // the graph text is made.
            coupled.push_back(CoupledProject{&checked[i], specs[i].NodeMap.get(), specs[i].MatchGuids});
        }
        const std::string dot = FormatCouplingDot(coupled);
        // The picture comes first: if it fails, neither the --dot output nor the findings are
        // written.
        if (!options.Svg.empty()) {
            try {
                RenderSvg(dot, options.Svg);
            } catch (const ToolOutputError& error) {
                Report(error.Output(), std::string("not written: ") + error.what());
                return UsageOrInputError;
            }
        }
        if (options.Dot.empty()) {
            // The picture goes to its file; the findings and tables still print.
        } else if (options.Dot == "-") {
            // Returns here so that standard output holds the graph alone and can be piped on. A
            // failed print outranks the status of the check.
            const int printed = PrintToStandardOutput(dot);
            return printed == Done ? status : printed;
        } else {
            try {
                WriteOutputFile(options.Dot, options.Dot, dot);
            } catch (const ToolOutputError& error) {
                Report(error.Output(), std::string("not written: ") + error.what());
                return UsageOrInputError;
            }
        }
    }
    std::string text;
    if (options.Json) {
        text = FormatCheckJson(checked, filter);
    } else {
        text = FormatFindingLines(checked, filter);
        // The blank line parts the findings from the tables, so it is left out when no finding is
        // shown.
        text += text.empty() ? "" : "\n";
        AppendPlanTables(text, checked);
    }
    const int printed = PrintToStandardOutput(text);
    return printed == Done ? status : printed;
}

} // namespace

ToolCommand AddCheckCommand(CLI::App& app)
{
    const auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        "check", "Say what a write of a project (or a job) will do and what will go wrong in it; writes nothing");
    CLI::Option* settings = AddSettingsArgument(*command, options->Project.Settings);
    const ProjectOptionsAdded project = AddProjectOptions(*command, options->Project);
    CLI::Option* job = command->add_option("--job", options->Job, "Check every project of a job file instead")
                           ->type_name("JOB.json")
                           ->check(NonEmptyPath());
    // A job describes its own projects, so --job is refused together with SETTINGS or an option
    // listed in project.All.
    for (CLI::Option* projectOption : project.All) {
        job->excludes(projectOption);
    }
    job->excludes(settings);
    command->add_flag("--json", options->Json, "One JSON object instead of finding lines and tables");
    command
        ->add_option("--dot", options->Dot,
                     "Write the coupling as a Graphviz graph (- for standard output, instead "
                     "of the findings and tables)")
        ->type_name("FILE")
        ->check(NonEmptyPath());
    command
        ->add_option("--svg", options->Svg,
                     "Render the coupling graph into an SVG file through Graphviz's dot (says so when dot is not "
                     "installed)")
        ->type_name("FILE")
        ->check(NonEmptyPath());
    AddIgnoreOption(*command, options->Ignore);
    command->footer("Examples:\n  tandrel-xml check examples/pump-housing.settings "
                    "--node-map examples/pump-housing.nodemap.json --time-step 0.01 --duration 3600\n"
                    "  tandrel-xml check --job examples/transient-job.json --json\n"
                    "  tandrel-xml check --job examples/transient-job.json --svg coupling.svg\n"
                    "Findings: SETTINGS:LINE: SEVERITY: RULE: MESSAGE [PATH]\n"
                    "Exit status: 0 no error found, 1 an error found, 2 usage or input error");
    // Captured by the action because the count is known only after parsing, when this function has
    // long returned.
    CLI::Option* timeStep = project.TimeStep;
    return ToolCommand{command, [options, timeStep] {
                           // Whether --time-step was given decides if the run is transient, not
                           // the value it has. It must be set before RunCheck, which builds the
                           // single project from these options.
                           options->Project.Transient = timeStep->count() > 0;
                           return RunCheck(*options);
                       }};
}

} // namespace TandrelTool
