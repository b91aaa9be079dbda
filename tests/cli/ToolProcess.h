#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#if !defined(_WIN32)
#include <sys/types.h>
#endif
#include <string>
#include <vector>

namespace CliTest {

struct ToolRun {
    int Status = -1; // exit status; -1 when the tool did not exit normally
    int Signal = 0;  // the signal that ended it, if one did
    std::string Out;
    std::string Err;
};

struct ToolLimits {
    // Largest file the tool may write (RLIMIT_FSIZE): a write beyond it
    // fails with EFBIG, as on a full disk.
    std::optional<std::size_t> FileSizeLimit;
    // Started with this standard descriptor (0 or 1) closed, as `>&-` does.
    std::optional<int> ClosedDescriptor;
    // The folder the tool runs in; none: the test's own.
    std::optional<std::filesystem::path> WorkingFolder;
    // The tool's PATH (POSIX systems); none: the test's own.
    std::optional<std::string> PathVariable;
};

// Runs the built tandrel-xml with `args`, feeding `input` to its standard
// input, and collects its exit status and both outputs. `scratch` holds
// the files that carry the streams.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                const std::string& input = {}, const ToolLimits& limits = {});

#if !defined(_WIN32)
// The same in two steps, for a test that acts while the tool runs (POSIX
// systems: it signals the tool's process).
pid_t StartTool(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                const std::string& input = {}, const ToolLimits& limits = {});
ToolRun WaitForTool(pid_t child, const std::filesystem::path& scratch);
#endif

} // namespace CliTest
