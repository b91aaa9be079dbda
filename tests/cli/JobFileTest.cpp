/*
 * Checks how a batch job's JSON becomes a list of project specifications, and which message each
 * mistake gives. The helpers parse every text as if it were the file jobs/job.json, so the
 * expected paths and error subjects share that folder and name. One test reads the fields of
 * accepted jobs; the other compares complete messages, subject included.
 */
#include "JobFile.h"
#include "ToolError.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>

using TandrelTool::ParseJob;
using TandrelTool::ProjectSpec;
using TandrelTool::ToolInputError;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

namespace {

// The second argument is the folder that relative paths are joined to, the third the name that
// errors carry. No file is opened under that name here, as the text is passed in directly.
std::vector<ProjectSpec> Parse(const std::string& json)
{
    return ParseJob(Utf8::Decode(json), "jobs", "jobs/job.json");
}

// Joins subject and message, so a case checks both where the mistake is and what it is. An
// accepted job gives "", which equals no expected message; an exception of another type passes
// through and fails the test.
std::string ErrorOf(const std::string& json)
{
    try {
        Parse(json);
        return "";
    } catch (const ToolInputError& error) {
        return error.Subject() + ": " + error.what();
    }
}

// A path of the job's folder "jobs" as the system joins it ("jobs\\a" on Windows).
std::string InJobs(const std::string& path)
{
    return (std::filesystem::path("jobs") / path).string();
}

TEST(JobFileTest, PathsAreRelativeToTheJobFolder)
{
    // The three projects differ on purpose: the first sets all the optional keys, the second gives
    // "transient" as null and the third leaves both optional keys out.
    const auto projects = Parse(R"({"projects": [
        {"settings": "a.settings", "output": "/abs/a.xml", "nodeMap": {"g": 3},
         "transient": {"timeStep": 0.5, "duration": 10}},
        {"settings": "sub/b.settings", "output": "b.xml", "transient": null},
        {"settings": "c.settings", "output": "c.xml"}]})");
    // Stops the test on a wrong count, since the lines below index the vector unchecked.
    ASSERT_EQ(3u, projects.size());
    EXPECT_EQ(InJobs("a.settings"), projects[0].SettingsPath);
    // An absolute path stays as written and is not put under the job's folder.
    EXPECT_EQ("/abs/a.xml", projects[0].OutputPath);
    EXPECT_EQ(TANDREL_TEXT("/abs/a.xml"), projects[0].OutputPathText);
    EXPECT_EQ(3, projects[0].NodeMap->at(TANDREL_TEXT("g")));
    ASSERT_TRUE(projects[0].Transient);
    EXPECT_EQ(0.5, projects[0].Transient->TimeStep);
    EXPECT_EQ(10.0, projects[0].Transient->Duration);
    EXPECT_EQ(InJobs("sub/b.settings"), projects[1].SettingsPath);
    EXPECT_EQ(InJobs("b.xml"), projects[1].OutputPath);
    // An explicit null means the same as a missing key: no transient data.
    EXPECT_FALSE(projects[1].Transient);
    // The map can be read without a null check even when the job gives no "nodeMap"; it is then
    // empty.
    EXPECT_TRUE(projects[2].NodeMap->empty());
    EXPECT_FALSE(projects[2].SettingsFromStandardInput);
    EXPECT_TRUE(Parse(R"({"projects": []})").empty());
}

TEST(JobFileTest, MistakesNameTheProject)
{
    const struct {
        const char* Json;
        const char* Message;
    } cases[] = {
        {R"([])", "jobs/job.json: a job is a JSON object with an array \"projects\""},
        {R"({"projects": {}})", "jobs/job.json: a job is a JSON object with an array \"projects\""},
        {R"({"projects": [], "extra": 1})", "jobs/job.json: unknown key \"extra\""},
        {R"({"projects": [], "projects": []})", "jobs/job.json: the key \"projects\" is given twice"},
        {R"({"projects": [7]})", "jobs/job.json, project 1: a project must be a JSON object"},
        {R"({"projects": [{"settings": "a", "output": "b"}, {"settings": "a", "settings": "b"}]})",
         "jobs/job.json, project 2: the key \"settings\" is given twice"},
        {R"({"projects": [{"settings": "a", "output": "b"}, {"output": "b"}]})",
         "jobs/job.json, project 2: \"settings\" must be a non-empty path"},
        {R"({"projects": [{"settings": "a", "output": ""}]})",
         "jobs/job.json, project 1: \"output\" must be a non-empty path"},
        {R"({"projects": [{"settings": "a\u0000b", "output": "b"}]})",
         "jobs/job.json, project 1: the settings path holds a NUL character"},
        {R"({"projects": [{"settings": "a", "output": "out\u0000.xml"}]})",
         "jobs/job.json, project 1: the output path holds a NUL character"},
        {R"({"projects": [{"settings": "a", "output": "b", "nodemap": {}}]})",
         "jobs/job.json, project 1: unknown key \"nodemap\""},
        {R"({"projects": [{"settings": "a", "output": "b", "nodeMap": {"g": 70000}}]})",
         "jobs/job.json, project 1: the node id of \"g\" is not an integer from 0 to 65535"},
        {R"({"projects": [{"settings": "a", "output": "b", "transient": {"timeStep": 1}}]})",
         "jobs/job.json, project 1: \"transient\" needs a number \"duration\" above 0"},
        {R"({"projects": [{"settings": "a", "output": "b", "transient": {"timeStep": 1, "duration": "2"}}]})",
         "jobs/job.json, project 1: \"transient\" needs a number \"duration\" above 0"},
        {R"({"projects": [{"settings": "a", "output": "b", "transient": {"timeStep": 0, "duration": 2}}]})",
         "jobs/job.json, project 1: \"transient\" needs a number \"timeStep\" above 0"},
        {R"({"projects": [{"settings": "a", "output": "b", "transient": {"timeStep": 1, "duration": -2}}]})",
         "jobs/job.json, project 1: \"transient\" needs a number \"duration\" above 0"},
        {R"({"projects": [{"settings": "a", "output": "b", "transient": 3}]})",
         "jobs/job.json, project 1: \"transient\" must be an object or null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        EXPECT_EQ(c.Message, ErrorOf(c.Json));
    }
}

} // namespace
