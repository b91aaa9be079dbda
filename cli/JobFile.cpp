#include "JobFile.h"

#include "JsonInput.h"
#include "NodeMapInput.h"
#include "ToolError.h"

#include <filesystem>
#include <initializer_list>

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

double NumberMember(const JsonValue& transient, const char* name, const std::string& where)
{
    const JsonValue* member = transient.Find(name);
    if (member == nullptr || !member->IsNumber()) {
        throw ToolInputError(where, "\"transient\" needs a number " + QuoteForMessage(name));
    }
    return member->NumberValue();
}

ProjectSpec ParseProject(const JsonValue& project, const std::string& folder, const std::string& where)
{
    if (!project.IsObject()) {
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
    if (const JsonValue* nodeMap = project.Find("nodeMap")) {
        NodeMapBuilder builder;
        builder.AddObject(*nodeMap, where);
        spec.NodeMap = builder.Map();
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

} // namespace

std::vector<ProjectSpec> ParseJob(const WideString& text, const std::string& jobFolder, const std::string& jobName)
{
    JsonValue job;
    try {
        job = ParseJsonText(text);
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
        projects.push_back(ParseProject(list->Items()[i], jobFolder, jobName + ", project " + std::to_string(i + 1)));
    }
    return projects;
}

} // namespace TandrelTool
