#include "JobFile.h"

#include "InputFile.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "OutputFile.h"
#include "ToolError.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>

#include <sys/stat.h>

namespace TandrelTool {
namespace {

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
    if (member == nullptr || !member->IsNumber() || !(member->NumberValue() > 0.0)) {
        throw ToolInputError(where, "\"transient\" needs a number " + QuoteForMessage(name) + " above 0");
    }
    return member->NumberValue();
}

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
                builder.AddObject(ParseNodeMapText(ReadInputText(path, path), path), path);
            } else {
                builder.AddObject(*nodeMap, where);
            }
        } catch (NullNodeIdError& error) {
            error.SettingsPath = spec.SettingsPath;
            throw;
        }
        spec.NodeMap = builder.Map();
    }
    if (const JsonValue* matchGuids = project.Find("matchGuids")) {
        if (matchGuids->GetKind() != JsonValue::Kind::Boolean) {
            throw ToolInputError(where, "\"matchGuids\" must be true or false");
        }
        spec.MatchGuids = matchGuids->BooleanValue();
    }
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

std::string ProjectOrigin(const std::string& jobName, std::size_t index)
{
    return jobName + ", project " + std::to_string(index + 1);
}

// What a path names, for telling two paths of one file: the file's device
// and inode when it exists (a hard link or a link is the same file), else
// the path resolved.
std::string FileIdentity(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }
    return "path " + ResolvedPath(path);
}

} // namespace

void RefuseSelfOverwrites(const std::vector<ProjectSpec>& projects)
{
    std::map<std::string, std::size_t> outputs;
    std::map<std::string, std::vector<std::size_t>> settings; // identity -> projects, in order
    std::vector<std::string> outputIdentities;
    outputIdentities.reserve(projects.size());
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (!projects[i].SettingsFromStandardInput) {
            settings[FileIdentity(projects[i].SettingsPath)].push_back(i);
        }
        outputIdentities.push_back(FileIdentity(projects[i].OutputPath));
    }
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const ProjectSpec& project = projects[i];
        const auto [first, inserted] = outputs.emplace(outputIdentities[i], i);
        if (!inserted) {
            throw ToolInputError(project.Origin, "the output " + project.OutputPath +
                                                     " is also the output of project " +
                                                     std::to_string(first->second + 1));
        }
        const auto readers = settings.find(outputIdentities[i]);
        if (readers == settings.end()) {
            continue;
        }
        const auto later = std::upper_bound(readers->second.begin(), readers->second.end(), i);
        if (later != readers->second.end()) {
            throw ToolInputError(project.Origin, "the output " + project.OutputPath +
                                                     " is the settings file of project " + std::to_string(*later + 1) +
                                                     ", which it would replace before that project is read");
        }
    }
}

std::vector<ProjectSpec> ParseJob(const WideString& text, const std::string& jobFolder, const std::string& jobName)
{
    JsonValue job;
    try {
        job = ParseJsonText(text);
    } catch (const JsonKeyGivenTwice& error) {
        // Inside a project: named as that project.
        const std::vector<std::string>& at = error.Location();
        const bool inProject = at.size() >= 2 && at[0] == "projects" && !at[1].empty() &&
                               at[1].find_first_not_of("0123456789") == std::string::npos;
        throw ToolInputError(inProject ? ProjectOrigin(jobName, std::stoul(at[1])) : jobName, error.what());
    } catch (const ToolInputError& error) {
        throw ToolInputError(jobName, error.what());
    }
    const JsonValue* list = job.IsObject() ? job.Find("projects") : nullptr;
    if (list == nullptr || !list->IsArray()) {
        throw ToolInputError(jobName, "a job is a JSON object with an array \"projects\"");
    }
    RefuseUnknownKeys(job, {"projects"}, jobName);
    std::vector<ProjectSpec> projects;
    projects.reserve(list->Items().size());
    for (std::size_t i = 0; i < list->Items().size(); ++i) {
        projects.push_back(ParseProject(list->Items()[i], jobFolder, ProjectOrigin(jobName, i)));
    }
    return projects;
}

} // namespace TandrelTool
