// tandrel-xml: the library's main job without a host. Writes a coupled
// project's configuration file, lists its goals' initial values, or runs a
// host's multi-project call from a job file.

#include "GoalsOutput.h"
#include "InputFile.h"
#include "JobFile.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "ToolError.h"
#include "ToolProject.h"
#include <tandrelxml/api/TandrelXmlConfig.h>

#include <CLI/CLI.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <filesystem>
#include <iostream>
#include <new>

namespace {

using namespace TandrelTool;
using namespace Tessaly::CorvaneUtils;

enum ExitStatus : int { Done = 0, JobFailed = 1, UsageOrInputError = 2 };

// One line on standard error: "tandrel-xml: SUBJECT: MESSAGE". Control
// characters (a file name may hold them) become spaces so that the line
// stays one line.
void Report(const std::string& subject, const std::string& message)
{
    std::string line = "tandrel-xml: ";
    if (!subject.empty()) {
        line += subject + ": ";
    }
    line += message;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
            c = ' ';
        }
    }
    std::cerr << line << '\n';
}

bool IsOutputStatus(NativeTandrelXmlConfig::ProjectStatus status)
{
    using NativeTandrelXmlConfig::ProjectStatus;
    return status == ProjectStatus::PathHoldsNul || status == ProjectStatus::CannotOpenOutput ||
           status == ProjectStatus::OutputIncomplete;
}

// The host's road: every project converted first, then the library's run,
// which reads each settings file when it reaches that project.
int RunProjects(const std::vector<ProjectSpec>& specs)
{
    const auto progress = std::make_shared<RunProgress>();
    ProjectCollection projects;
    projects.reserve(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        projects.push_back(MakeToolProject(specs[i], i, progress));
    }
    const auto currentName = [&] {
        return progress->CurrentProject ? SettingsName(specs.at(*progress->CurrentProject)) : std::string();
    };
    NativeTandrelXmlConfig::ConfigurationResult result;
    try {
        result = TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects);
    } catch (const ToolInputError& error) {
        Report(error.Subject(), error.what());
        return UsageOrInputError;
    } catch (const std::bad_alloc&) {
        Report(currentName(), "out of memory");
        return UsageOrInputError;
    } catch (const std::exception& error) {
        // The reader's limits: a document the library cannot take in.
        Report(currentName(), error.what());
        return UsageOrInputError;
    }
    if (result.Succeeded()) {
        return Done;
    }
    const ProjectSpec& failed = specs.at(result.ProjectsWritten);
    Report(IsOutputStatus(result.Status) ? failed.OutputPath : SettingsName(failed),
           std::string("not written: ") + NativeTandrelXmlConfig::Describe(result.Status));
    return JobFailed;
}

struct WriteOptions {
    std::string Settings;
    std::string Output;
    std::vector<std::string> Nodes;
    std::string NodeMapFile;
    double TimeStep = 0.0;
    double Duration = 0.0;
    bool Transient = false;
};

int RunWrite(const WriteOptions& options)
{
    ProjectSpec spec;
    spec.SettingsPath = options.Settings;
    spec.SettingsFromStandardInput = options.Settings == "-";
    spec.OutputPath = options.Output;
    spec.OutputPathText = OutputPathText(options.Output);
    NodeMapBuilder nodeMap;
    if (!options.NodeMapFile.empty()) {
        const std::string& name = options.NodeMapFile;
        const WideString text = ReadInputText(name, name);
        nlohmann::json object;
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
    return RunProjects({spec});
}

int RunBatch(const std::string& jobPath)
{
    const WideString text = ReadInputText(jobPath, jobPath);
    const std::string folder = std::filesystem::path(jobPath).parent_path().string();
    return RunProjects(ParseJob(text, folder, jobPath));
}

int RunGoals(const std::string& settings, bool raw, bool json)
{
    const bool fromStandardInput = settings == "-";
    const std::string name = fromStandardInput ? "standard input" : settings;
    const WideString text = ReadInputText(settings, name, fromStandardInput);
    GoalList goals;
    try {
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
    std::cout << (json ? FormatGoalsJson(goals) : FormatGoalLines(goals)) << std::flush;
    if (!std::cout) {
        Report("standard output", "cannot write");
        return UsageOrInputError;
    }
    return Done;
}

int Run(int argc, char** argv)
{
    CLI::App app("Writes the configuration files of coupled Tessaly/Corvane runs and reads goal initial values.",
                 "tandrel-xml");
    app.set_version_flag("--version", std::string("tandrel-xml ") + TANDREL_VERSION);
    app.require_subcommand(1);
    app.footer("Examples:\n"
               "  tandrel-xml write examples/pump-housing.settings out.xml "
               "--node-map examples/pump-housing.nodemap.json\n"
               "  tandrel-xml goals examples/pump-housing.settings --json\n"
               "  tandrel-xml batch examples/transient-job.json\n"
               "\n"
               "Exit status: 0 done; 1 the job failed (a project was refused, a goal GUID error);\n"
               "2 usage or input error.");

    WriteOptions write;
    CLI::App* writeCommand = app.add_subcommand(
        "write", "Write one project's configuration file (transient with --time-step and --duration)");
    writeCommand->add_option("SETTINGS", write.Settings, "Project settings document (- for standard input)")
        ->required();
    writeCommand->add_option("OUTPUT", write.Output, "Configuration file to write")->required();
    writeCommand
        ->add_option("--node", write.Nodes, "Couple the boundary condition with this GUID text to network node ID")
        ->type_name("GUID=ID")
        ->allow_extra_args(false);
    writeCommand->add_option("--node-map", write.NodeMapFile, "JSON object from GUID text to node id (0 to 65535)")
        ->type_name("FILE.json");
    CLI::Option* timeStep =
        writeCommand->add_option("--time-step", write.TimeStep, "Time step of a transient run")->type_name("S");
    CLI::Option* duration =
        writeCommand->add_option("--duration", write.Duration, "Duration of a transient run")->type_name("D");
    timeStep->needs(duration);
    duration->needs(timeStep);
    writeCommand->footer("Example:\n  tandrel-xml write examples/pump-housing.settings out.xml "
                         "--node '{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}=12' --time-step 0.01 --duration 3600");

    std::string goalsSettings;
    bool raw = false;
    bool json = false;
    CLI::App* goalsCommand =
        app.add_subcommand("goals", "Print each goal's GUID and initial value (GUID<TAB>VALUE per line)");
    goalsCommand->add_option("SETTINGS", goalsSettings, "Project settings document (- for standard input)")->required();
    goalsCommand->add_flag("--raw", raw, "GUID texts as the document holds them, without GUID parsing");
    goalsCommand->add_flag("--json", json, "One JSON object instead of lines");
    goalsCommand->footer("Example:\n  tandrel-xml goals examples/pump-housing.settings --json");

    std::string jobPath;
    CLI::App* batchCommand = app.add_subcommand(
        "batch", "Run a job of several projects in order, stopping at the first failure (paths relative to the job)");
    batchCommand->add_option("JOB", jobPath, "Job file (JSON)")->required();
    batchCommand->footer("Example:\n  tandrel-xml batch examples/transient-job.json\n"
                         "Job: {\"projects\": [{\"settings\": PATH, \"output\": PATH, \"nodeMap\": {GUID: ID},\n"
                         "                     \"transient\": {\"timeStep\": S, \"duration\": D} or null}, ...]}");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error); // --help, --version
        }
        Report("", std::string(error.what()) + " (see tandrel-xml --help)");
        return UsageOrInputError;
    }
    write.Transient = timeStep->count() > 0;

    try {
        if (*writeCommand) {
            return RunWrite(write);
        }
        if (*goalsCommand) {
            return RunGoals(goalsSettings, raw, json);
        }
        return RunBatch(jobPath);
    } catch (const ToolInputError& error) {
        Report(error.Subject(), error.what());
        return UsageOrInputError;
    }
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Report("", "out of memory");
    } catch (const std::exception& error) {
        Report("", error.what());
    }
    return UsageOrInputError;
}
