#include "CheckFixtures.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace CliTest {

std::string Fixture(const std::string& file)
{
    // Joined as the tool joins a job's folder and its paths ("\\" on Windows),
    // with its drive there ("/work/..." would be on the drive of the folder
    // it is joined to).
    return (std::filesystem::absolute(TANDREL_CHECK_DATA_DIR) / file).string();
}

std::vector<CheckCase> ReadCases()
{
    return TestSupport::ReadCheckCases(Fixture("cases.tsv"));
}

std::vector<std::string> RunOptions(const std::string& name, const std::string& run)
{
    std::vector<std::string> options;
    if (std::filesystem::exists(Fixture(name + ".nodemap.json"))) {
        options = {"--node-map", Fixture(name + ".nodemap.json")};
    }
    std::string step = "0.01";
    std::string duration = "3600";
    if (run.rfind("transient:", 0) == 0) {
        const std::string values = run.substr(std::string("transient:").size());
        step = values.substr(0, values.find(':'));
        duration = values.substr(values.find(':') + 1);
    }
    if (run != "steady") {
        options.insert(options.end(), {"--time-step", step, "--duration", duration});
    }
    return options;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace CliTest
