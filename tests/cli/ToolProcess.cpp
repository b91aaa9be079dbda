#include "ToolProcess.h"

#include "support/TempFolder.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CliTest {

pid_t StartTool(const std::vector<std::string>& args, const std::filesystem::path& scratch, const std::string& input,
                const ToolLimits& limits)
{
    const auto in = scratch / "tool.stdin";
    const auto out = scratch / "tool.stdout";
    const auto err = scratch / "tool.stderr";
    TestSupport::WriteFileBytes(in, input);

    std::vector<std::string> command{TANDREL_XML_TOOL};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int fds[] = {::open(in.c_str(), O_RDONLY), ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                           ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
        for (int target = 0; target < 3; ++target) {
            if (fds[target] < 0 || ::dup2(fds[target], target) < 0) {
                ::_exit(126);
            }
        }
        if (limits.ClosedDescriptor) {
            ::close(*limits.ClosedDescriptor);
        }
        if (limits.FileSizeLimit) {
            // A write past the limit then fails with EFBIG instead of ending
            // the tool by SIGXFSZ.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(*limits.FileSizeLimit), static_cast<rlim_t>(*limits.FileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(126);
            }
        }
        if (limits.WorkingFolder && ::chdir(limits.WorkingFolder->c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

ToolRun WaitForTool(pid_t child, const std::filesystem::path& scratch)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    ToolRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.Out = TestSupport::ReadFileBytes(scratch / "tool.stdout");
    run.Err = TestSupport::ReadFileBytes(scratch / "tool.stderr");
    return run;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& scratch, const std::string& input,
                const ToolLimits& limits)
{
    return WaitForTool(StartTool(args, scratch, input, limits), scratch);
}

} // namespace CliTest
