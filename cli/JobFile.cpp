#include "JobFile.h"

#include "JsonInput.h"
#include "NodeMapInput.h"
#include "ToolError.h"

#include <filesystem>
#include <initializer_list>

namespace TandrelTool {
namespace {

using Json = nlohmann::json;

void RefuseUnknownKeys(const Json& object, std::initializer_list<const char*> known, const std::string& where)
{
    for (const auto& item : object.items()) {
        bool isKnown = false;
        for (const char* name : known) {
            isKnown = isKnown || item.key() == name;
        }
        if (!isKnown) {
            throw ToolInputError(where, "unknown key " + QuoteForMessage(item.key()));
        }
    }
}

std::string PathMember(const Json& project, const char* name, const std::string& folder, const std::string& where)
{
    const auto member = project.find(name);
    if (member == project.end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
        throw ToolInputError(where, QuoteForMessage(name) + " must be a non-empty path");
    }
    const std::string& path = member->get_ref<const std::string&>();
    if (path.find('\0') != std::string::npos && std::string_view(name) == "settings") {
        // A shorter path would open another file.
        throw ToolInputError(where, "the settings path holds a NUL character");
    }
    const std::filesystem::path given(path);
    if (given.is_absolute() || folder.empty()) {
        return path;
    }
    return (std::filesystem::path(folder) / given).string();
}

double NumberMember(const Json& transient, const char* name, const std::string& where)
{
    const auto member = transient.find(name);
    if (member == transient.end() || !member->is_number()) {
        throw ToolInputError(where, "\"transient\" needs a number " + QuoteForMessage(name));
    }
    return member->get<double>();
}

ProjectSpec ParseProject(const Json& project, const std::string& folder, const std::string& where)
{
    if (!project.is_object()) {
        throw ToolInputError(where, "a project must be a JSON object");
    }
    RefuseUnknownKeys(project, {"settings", "output", "nodeMap", "transient"}, where);
    ProjectSpec spec;
    spec.SettingsPath = PathMember(project, "settings", folder, where);
    spec.OutputPath = PathMember(project, "output", folder, where);
    try {
        spec.OutputPathText = OutputPathText(spec.OutputPath);
    } catch (const ToolInputError& error) {
        throw ToolInputError(where, error.what());
    }
    if (const auto nodeMap = project.find("nodeMap"); nodeMap != project.end()) {
        NodeMapBuilder builder;
        builder.AddObject(*nodeMap, where);
        spec.NodeMap = builder.Map();
    }
    if (const auto transient = project.find("transient"); transient != project.end() && !transient->is_null()) {
        if (!transient->is_object()) {
            throw ToolInputError(where, "\"transient\" must be an object or null");
        }
        RefuseUnknownKeys(*transient, {"timeStep", "duration"}, where);
        spec.Transient =
            TransientSpec{NumberMember(*transient, "timeStep", where), NumberMember(*transient, "duration", where)};
    }
    return spec;
}

} // namespace

std::vector<ProjectSpec> ParseJob(const WideString& text, const std::string& jobFolder, const std::string& jobName)
{
    Json job;
    try {
        job = ParseJsonText(text);
    } catch (const ToolInputError& error) {
        throw ToolInputError(jobName, error.what());
    }
    if (!job.is_object() || !job.contains("projects") || !job["projects"].is_array()) {
        throw ToolInputError(jobName, "a job is a JSON object with an array \"projects\"");
    }
    RefuseUnknownKeys(job, {"projects"}, jobName);
    std::vector<ProjectSpec> projects;
    const Json& list = job["projects"];
    projects.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        projects.push_back(ParseProject(list[i], jobFolder, jobName + ", project " + std::to_string(i + 1)));
    }
    return projects;
}

} // namespace TandrelTool
