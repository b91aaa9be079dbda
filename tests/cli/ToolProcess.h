#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace CliTest {

struct ToolRun {
    int Status = -1; // exit status; -1 when the tool did not exit normally
    std::string Out;
    std::string Err;
};

// Runs the built tandrel-xml with `args`, feeding `input` to its standard
// input, and collects its exit status and both outputs. `scratch` holds
// the files that carry the streams.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                const std::string& input = {});

} // namespace CliTest
