// tandrel-xml: the library's main job without a host. Writes a coupled
// project's configuration file, lists its goals' initial values, or runs a
// host's multi-project call from a job file.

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
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>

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
// which reads each settings file when it reaches that project. The library
// writes each project to a path that OutputFiles gives and the tool puts the
// file in place once the project is written. An output that cannot be
// prepared ends the run before its project, as the library would.
int RunProjects(const std::vector<ProjectSpec>& specs)
{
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
    const auto currentName = [&] {
        return progress->CurrentProject ? SettingsName(specs.at(*progress->CurrentProject)) : std::string();
    };
    NativeTandrelXmlConfig::ConfigurationResult result;
    try {
        result = TandrelXmlConfig::WriteTandrelXmlConfigFilesWithResult(projects);
        outputs.CommitUpTo(result.ProjectsWritten);
    } catch (const ToolOutputError& error) {
        Report(error.Output(), std::string("not written: ") + error.what());
        return JobFailed;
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
        const bool fromStandardInput = options.NodeMapFile == "-";
        if (fromStandardInput && spec.SettingsFromStandardInput) {
            throw ToolInputError("--node-map", "only one input can be standard input (-)");
        }
        const std::string name = fromStandardInput ? "standard input" : options.NodeMapFile;
        const WideString text = ReadInputText(options.NodeMapFile, name, fromStandardInput);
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
    const std::vector<ProjectSpec> projects = ParseJob(text, folder, jobPath);
    RefuseSelfOverwrites(projects);
    return RunProjects(projects);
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
    std::cout << text << std::flush;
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
               "  tandrel-xml help write\n"
               "\n"
               "Exit status:\n"
               "  0  done\n"
               "  1  the job failed: a project was refused, a goal GUID error\n"
               "  2  usage or input error");

    WriteOptions write;
    CLI::App* writeCommand = app.add_subcommand(
        "write", "Write one project's configuration file (transient with --time-step and --duration)");
    writeCommand->add_option("SETTINGS", write.Settings, "Project settings document (- for standard input)")
        ->required();
    writeCommand->add_option("OUTPUT", write.Output, "Configuration file to write (- for standard output)")->required();
    writeCommand
        ->add_option("--node", write.Nodes, "Couple the boundary condition with this GUID text to network node ID")
        ->type_name("GUID=ID")
        ->allow_extra_args(false);
    writeCommand
        ->add_option("--node-map", write.NodeMapFile,
                     "JSON object from GUID text to node id (0 to 65535; - for standard input)")
        ->type_name("FILE.json");
    CLI::Option* timeStep =
        writeCommand->add_option("--time-step", write.TimeStep, "Time step of a transient run (a number above 0)")
            ->type_name("S")
            ->check(FiniteAboveZero());
    CLI::Option* duration =
        writeCommand->add_option("--duration", write.Duration, "Duration of a transient run (a number above 0)")
            ->type_name("D")
            ->check(FiniteAboveZero());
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
    write.Transient = timeStep->count() > 0;

    try {
        if (*helpCommand) {
            return RunHelp(app, helpTopic);
        }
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
