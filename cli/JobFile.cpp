/*
 * Turns a JSON job into project specifications and finds outputs that would land on a file the run
 * also uses. ReadJob decodes the text and passes it to ParseJob, which has each entry of the array
 * checked member by member; the first mistake ends the reading with an error that names the job or
 * the project. The collision search works on finished specifications and compares file identities,
 * not path texts. It only lists what it finds: one caller throws at the first error, the other
 * turns the list into check findings.
 */
#include "JobFile.h"

#include "FileIdentity.h"
#include "InputFile.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "OutputFile.h"
#include "ToolError.h"
#include "ToolRun.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>

namespace TandrelTool {
namespace {

// The comparison is exact, upper and lower case included. Without this check a misspelt optional
// key such as "nodemap" would pass unnoticed, and the project would run without its node map.
void RefuseUnknownKeys(const JsonValue& object, std::initializer_list<const char*> known, const std::string& where)
{
    for (const JsonValue::Member& member : object.Members()) {
        bool isKnown = false;
        for (const char* name : known) {
            isKnown = isKnown || member.Key == name;
        }
        if (!isKnown) {
            throw ToolInputError(where, "unknown key " + QuoteForMessage(member.Key));
        }
    }
}

// Relative paths count from the job's folder, not the current one: with folder "jobs", "a.xml"
// becomes "jobs/a.xml". An absolute path is kept as written, and so is a relative one when the
// folder is empty.
std::string PathMember(const JsonValue& project, const char* name, const std::string& folder, const std::string& where)
{
    const JsonValue* member = project.Find(name);
    if (member == nullptr || !member->IsString() || member->Text().empty()) {
        throw ToolInputError(where, QuoteForMessage(name) + " must be a non-empty path");
    }
    const std::string& path = member->Text();
    if (path.find('\0') != std::string::npos) {
        // The system would see a shorter path: another file opened, or written.
        throw ToolInputError(where, "the " + std::string(name) + " path holds a NUL character");
    }
    const std::filesystem::path given(path);
    // With a folder, "-" needs no special case: joining makes it "jobs/-", which is a file name
    // already.
    if (path == "-" && folder.empty()) {
        return "./-"; // a job names files; "-" alone would be standard output
    }
    if (given.is_absolute() || folder.empty()) {
        return path;
    }
    return (std::filesystem::path(folder) / given).string();
}

double NumberMember(const JsonValue& transient, const char* name, const std::string& where)
{
    // JSON has no NaN or infinity; zero or less would give a run without
    // meaning, as on the command line.
    const JsonValue* member = transient.Find(name);
    // Written as a negated "greater than" so that a NaN would be refused too; "<= 0.0" would let
    // it through. The earlier conditions make sure that the value is asked of a number only.
    if (member == nullptr || !member->IsNumber() || !(member->NumberValue() > 0.0)) {
        throw ToolInputError(where, "\"transient\" needs a number " + QuoteForMessage(name) + " above 0");
    }
    return member->NumberValue();
}

// Checks one entry of the array and builds its specification. `where` names the project in the
// errors thrown here and stays in the specification as Origin, for errors found after parsing.
ProjectSpec ParseProject(const JsonValue& project, const std::string& folder, const std::string& where)
{
    if (!project.IsObject()) {
        throw ToolInputError(where, "a project must be a JSON object");
    }
    RefuseUnknownKeys(project, {"settings", "output", "nodeMap", "transient", "matchGuids"}, where);
    ProjectSpec spec;
    spec.Origin = where;
    spec.SettingsPath = PathMember(project, "settings", folder, where);
    spec.OutputPath = PathMember(project, "output", folder, where);
    // The conversion's own error does not know the project, so it is thrown again under the
    // project's name.
    try {
        spec.OutputPathText = OutputPathText(spec.OutputPath);
    } catch (const ToolInputError& error) {
        throw ToolInputError(where, error.what());
    }
    if (const JsonValue* nodeMap = project.Find("nodeMap")) {
        NodeMapBuilder builder;
        try {
            if (nodeMap->IsString()) {
                // A node-map file, as --node-map takes it.
                const std::string path = PathMember(project, "nodeMap", folder, where);
                builder.AddFile(path, path);
            } else {
                builder.AddObject(*nodeMap, where);
            }
        } catch (NullNodeIdError& error) {
            // Caught by non-const reference and rethrown with a bare throw, so the same exception
            // object travels on with the settings path in it. ReadJob needs that path to name the
            // boundary condition.
            error.SettingsPath = spec.SettingsPath;
            throw;
        }
        spec.NodeMap = builder.TakeMap();
    }
    if (const JsonValue* matchGuids = project.Find("matchGuids")) {
        // Only a JSON boolean will do: 1 or "true" is refused.
        if (matchGuids->GetKind() != JsonValue::Kind::Boolean) {
            throw ToolInputError(where, "\"matchGuids\" must be true or false");
        }
        spec.MatchGuids = matchGuids->BooleanValue();
    }
    // A missing member and an explicit null mean the same: Transient stays unset. An object has to
    // give both numbers, and an empty one fails at "timeStep".
    if (const JsonValue* transient = project.Find("transient"); transient != nullptr && !transient->IsNull()) {
        if (!transient->IsObject()) {
            throw ToolInputError(where, "\"transient\" must be an object or null");
        }
        RefuseUnknownKeys(*transient, {"timeStep", "duration"}, where);
        spec.Transient =
            TransientSpec{NumberMember(*transient, "timeStep", where), NumberMember(*transient, "duration", where)};
    }
    return spec;
}

// Indexes count from 0, messages from 1: index 0 of "job.json" is "job.json, project 1".
std::string ProjectOrigin(const std::string& jobName, std::size_t index)
{
    return jobName + ", project " + std::to_string(index + 1);
}

std::string CollisionMessage(const ProjectSpec& project, const std::string& what)
{
    return "the output " + project.OutputPath + " is " + what;
}

// Here "-" means standard output, which can replace no file. A job's "-" has already become "./-"
// or a path in its folder, so it does count as a file.
bool WritesAFile(const ProjectSpec& project)
{
    return !project.OutputPath.empty() && project.OutputPath != "-";
}

bool ReadsAFile(const ProjectSpec& project)
{
    return !project.SettingsFromStandardInput && !project.SettingsPath.empty();
}

} // namespace

// Takes two passes, because an output can hit the settings of a project further down the list: the
// first identifies the files, the second compares each output with them. The result is in project
// order, and one project can have several collisions.
std::vector<OutputCollision> FindOutputCollisions(const std::vector<ProjectSpec>& projects)
{
    std::vector<std::optional<FileIdentity>> outputs(projects.size());
    std::map<FileIdentity, std::vector<std::size_t>> settings; // identity -> projects, in order
    std::map<std::string, FileIdentity> jobs;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const ProjectSpec& project = projects[i];
        if (ReadsAFile(project)) {
            // Several projects may share a settings file, so each identity keeps a list of
            // indexes, in ascending order.
            settings[IdentifyFile(project.SettingsPath)].push_back(i);
        }
        if (WritesAFile(project)) {
            outputs[i] = IdentifyFile(project.OutputPath);
        }
        // The projects of one job share its path, so the file is identified once for each distinct
        // path.
        if (!project.JobPath.empty() && jobs.count(project.JobPath) == 0) {
            jobs.emplace(project.JobPath, IdentifyFile(project.JobPath));
        }
    }
    std::vector<OutputCollision> collisions;
    std::map<FileIdentity, std::size_t> written; // identity -> first project writing it
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (!outputs[i]) {
            continue;
        }
        const ProjectSpec& project = projects[i];
        const FileIdentity& output = *outputs[i];
        const auto refuse = [&](const std::string& what) {
            collisions.push_back(
                OutputCollision{i, Check::CheckRule::OutputCollision, CollisionMessage(project, what)});
        };
        // emplace leaves an existing entry alone, so the first writer stays on record: if projects
        // 1, 2 and 3 write one file, 2 and 3 are each reported against project 1.
        const auto [first, inserted] = written.emplace(output, i);
        if (!inserted) {
            refuse("also the output of project " + std::to_string(first->second + 1));
        }
        // An empty JobPath is not put in the map, so a project without a job file finds nothing
        // here.
        if (const auto job = jobs.find(project.JobPath); job != jobs.end() && job->second == output) {
            refuse("the job file itself");
        }
        const auto readers = settings.find(output);
        if (readers == settings.end()) {
            continue;
        }
        bool own = false;
        // If project 2 writes a file that projects 1, 2 and 3 read, reader 1 gives the error about
        // replacing its settings with a configuration file and reader 3 the one about replacing
        // them before they are read. Reader 2 is the project itself, which becomes a warning after
        // the loop.
        for (const std::size_t reader : readers->second) {
            const std::string other = "the settings file of project " + std::to_string(reader + 1);
            if (reader == i) {
                own = true;
            } else if (reader > i) {
                refuse(other + ", which it would replace before that project is read");
            } else {
                refuse(other + ", which it would replace with this project's configuration file");
            }
        }
        if (own) {
            // Callers may rely on it: allowed, but said.
            collisions.push_back(OutputCollision{
                i, Check::CheckRule::OutputReplacesSettings,
                CollisionMessage(project, "this project's own settings file: the settings document will be "
                                          "replaced by its configuration file")});
        }
    }
    return collisions;
}

// Throws for the first collision that is an error. A project that replaces its own settings file
// passes, since that has a rule of its own.
void RefuseSelfOverwrites(const std::vector<ProjectSpec>& projects)
{
    for (const OutputCollision& collision : FindOutputCollisions(projects)) {
        if (collision.Rule == Check::CheckRule::OutputCollision) {
            throw ToolInputError(projects.at(collision.Project).Origin, collision.Message);
        }
    }
}

// `checked` has to be in the order of `projects`, since a collision is matched to its result by
// index. It may be shorter.
void AddCollisionFindings(const std::vector<ProjectSpec>& projects, std::vector<CheckedProject>& checked)
{
    std::vector<std::vector<Check::CheckFinding>> added(checked.size());
    for (const OutputCollision& collision : FindOutputCollisions(projects)) {
        if (collision.Project >= checked.size()) {
            continue; // a project the run did not reach
        }
        Check::CheckFinding finding;
        finding.Rule = collision.Rule;
        finding.Severity = collision.Rule == Check::CheckRule::OutputCollision ? Check::CheckSeverity::Error
                                                                               : Check::CheckSeverity::Warning;
        finding.Message = PathText(collision.Message);
        added[collision.Project].push_back(std::move(finding));
    }
    for (std::size_t i = 0; i < checked.size(); ++i) {
        std::vector<Check::CheckFinding>& findings = checked[i].Result.Findings;
        // Inserted as one range, which puts the collisions before the check's own findings and
        // keeps their order; inserting them singly at the front would reverse it.
        findings.insert(findings.begin(), std::make_move_iterator(added[i].begin()),
                        std::make_move_iterator(added[i].end()));
    }
}

// The folder for relative paths is the job path's parent: "jobs" for "jobs/a.json", empty for
// "a.json", whose paths then count from the current folder.
std::vector<ProjectSpec> ReadJob(const std::string& jobPath, bool matchGuids)
{
    const bool fromStandardInput = jobPath == "-";
    const std::string name = fromStandardInput ? "standard input" : jobPath;
    const WideString text = ReadInputText(jobPath, name, fromStandardInput);
    // A job on standard input has no folder of its own: the current one.
    const std::string folder = fromStandardInput ? "" : std::filesystem::path(jobPath).parent_path().string();
    std::vector<ProjectSpec> projects;
    try {
        projects = ParseJob(text, folder, name);
    } catch (const NullNodeIdError& error) {
        // The path that ParseProject stored in the error is all that is known of the project at
        // this point, so the specification passed on holds nothing else.
        ProjectSpec spec;
        spec.SettingsPath = error.SettingsPath;
        ThrowNamingBoundaryCondition(error, spec);
    }
    for (ProjectSpec& project : projects) {
        if (!fromStandardInput) {
            // Left empty for a job on standard input, which has no file that an output could
            // replace.
            project.JobPath = jobPath;
        }
        // The caller's flag can switch matching on for the whole job but not off: a project that
        // asks for it keeps it.
        project.MatchGuids = project.MatchGuids || matchGuids;
    }
    return projects;
}

// Works on text already decoded, with `jobFolder` and `jobName` given separately. A node map named
// by a path is still read from its file during the parse.
std::vector<ProjectSpec> ParseJob(const WideString& text, const std::string& jobFolder, const std::string& jobName)
{
    JsonValue job;
    try {
        job = ParseJsonText(text);
    } catch (const JsonKeyGivenTwice& error) {
        // Inside a project: named as that project.
        const std::vector<std::string>& at = error.Location();
        // The location lists the keys and indexes that lead to the repeated key: "projects", "0",
        // "transient" names project 1. The tests keep std::stoul from text that is no number, as
        // when "projects" is an object with named members. The check for an empty text is needed
        // because find_first_not_of finds nothing in one.
        const bool inProject = at.size() >= 2 && at[0] == "projects" && !at[1].empty() &&
                               at[1].find_first_not_of("0123456789") == std::string::npos;
        throw ToolInputError(inProject ? ProjectOrigin(jobName, std::stoul(at[1])) : jobName, error.what());
    } catch (const ToolInputError& error) {
        throw ToolInputError(jobName, error.what());
    }
    // A document that is no object and one without the member share the message below.
    const JsonValue* list = job.IsObject() ? job.Find("projects") : nullptr;
    if (list == nullptr || !list->IsArray()) {
        throw ToolInputError(jobName, "a job is a JSON object with an array \"projects\"");
    }
    // Comes after the array test, so a job that only misspells "projects" is told what a job looks
    // like, not that its key is unknown.
    RefuseUnknownKeys(job, {"projects"}, jobName);
    std::vector<ProjectSpec> projects;
    projects.reserve(list->Items().size());
    for (std::size_t i = 0; i < list->Items().size(); ++i) {
        projects.push_back(ParseProject(list->Items()[i], jobFolder, ProjectOrigin(jobName, i)));
    }
    return projects;
}

} // namespace TandrelTool
