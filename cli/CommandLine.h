#pragma once

#include <string>
#include <vector>

namespace TandrelTool {

// The tool's arguments as UTF-8, and its process made ready for the run.
// Windows hands `main` its arguments in the ANSI code page, so there they
// come from the wide command line instead; standard input is read in binary
// and the console shows the UTF-8 messages. On POSIX systems the arguments
// are main's, and a file size limit (ulimit -f) makes a write fail with
// EFBIG, reported like a full disk with the old file kept, instead of
// SIGXFSZ ending the tool with a fragment left behind.
class CommandLine {
public:
    CommandLine(int argc, char** argv);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    int Count() const noexcept { return static_cast<int>(m_arguments.size()); }
    char** Values() noexcept { return m_values.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_values;
};

} // namespace TandrelTool
