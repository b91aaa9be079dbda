/*
 * Runs a command-line program as a child process whose standard streams are files in a scratch
 * folder, and returns its exit status and both outputs. On Windows, RunTool does the whole job
 * around CreateProcessW; elsewhere StartTool forks and executes, WaitForTool reaps the child and
 * reads its files, and RunTool chains the two. The input is written in full before the child
 * starts and the outputs are read after it has ended, so no pipe can fill up and block either
 * side. The file names in the scratch folder are fixed, so runs that overlap need a folder each.
 */
#include "ToolProcess.h"

#include "support/TempFolder.h"

#include <csignal>
#include <stdexcept>

#if defined(_WIN32)
#include "SystemFile.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace CliTest {

#if defined(_WIN32)

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument)
{
    line += L'"';
    // Backslashes are held back until the next character shows whether they stand before a quote.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before an ordinary character the held backslashes go out as they are. Before a quote
        // they are doubled and one more escapes the quote: one backslash and a quote become three
        // backslashes and a quote.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled too; otherwise the
    // last one would escape it and the next argument would run into this one.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The handle is inheritable (the TRUE in the attributes), without which the child could not use
// it. Writing truncates what an earlier run left; reading needs the file to exist. The caller
// closes the handle.
HANDLE OpenStream(const std::filesystem::path& path, bool forWriting)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                      forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return file;
}

} // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& scratch, const std::string& input,
                const ToolLimits& limits)
{
    if (limits.FileSizeLimit || limits.PathVariable) {
        throw std::logic_error("a file size limit or a PATH of the tool's own needs a POSIX system");
    }
    const auto in = scratch / "tool.stdin";
    const auto out = scratch / "tool.stdout";
    const auto err = scratch / "tool.stderr";
    TestSupport::WriteFileBytes(in, input);

    // Resolved against the test's own folder, so the child's working folder has no say in which
    // program starts.
    const std::wstring tool = std::filesystem::absolute(TANDREL_XML_TOOL).wstring();
    std::wstring line;
    AppendQuoted(line, tool);
    for (const std::string& arg : args) {
        line += L' ';
        AppendQuoted(line, TandrelTool::WidePath(arg));
    }
    const HANDLE streams[] = {OpenStream(in, false), OpenStream(out, true), OpenStream(err, true)};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
    // Started without the stream, as `>&-` starts a POSIX program.
    if (limits.ClosedDescriptor == 0) {
        startup.hStdInput = nullptr;
    } else if (limits.ClosedDescriptor == 1) {
        startup.hStdOutput = nullptr;
    }
    PROCESS_INFORMATION process{};
    // An empty string stands for no folder and is passed as null below, which makes the child
    // start in the test's current folder.
    const std::wstring folder = limits.WorkingFolder ? limits.WorkingFolder->wstring() : std::wstring();
    // CreateProcessW may write into the command line, hence the mutable data(). The TRUE lets the
    // child inherit the stream handles.
    const BOOL started = ::CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    // The child holds its own inherited handles, so these copies are closed whether or not it
    // started.
    for (const HANDLE stream : streams) {
        ::CloseHandle(stream);
    }
    if (!started) {
        throw std::runtime_error("cannot start the tool");
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The streams as text: the tool writes its lines with the system's line
    // end, and a configuration file on standard output has it too.
    ToolRun run;
    run.Status = static_cast<int>(status);
    run.Out = TestSupport::ReadTextFileBytes(out);
    run.Err = TestSupport::ReadTextFileBytes(err);
    return run;
}

#else

// Returns as soon as the child is forked. The caller passes the id to WaitForTool once, with the
// same scratch folder, or the ended child is never reaped.
pid_t StartTool(const std::vector<std::string>& args, const std::filesystem::path& scratch, const std::string& input,
                const ToolLimits& limits)
{
    const auto in = scratch / "tool.stdin";
    const auto out = scratch / "tool.stdout";
    const auto err = scratch / "tool.stderr";
    TestSupport::WriteFileBytes(in, input);

    std::vector<std::string> command{TANDREL_XML_TOOL};
    command.insert(command.end(), args.begin(), args.end());
    // These pointers lead into the strings of command, which must not change from here on; execv
    // needs the null at the end.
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
        // Opened before the chdir below, so a relative scratch path still counts from the test's
        // folder. Failures in the child end it by _exit, which skips the exit handlers and buffers
        // copied from the test process.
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
            // The limit counts for the files behind standard output and standard error as well,
            // since they are regular files.
            const rlimit limit{static_cast<rlim_t>(*limits.FileSizeLimit), static_cast<rlim_t>(*limits.FileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(126);
            }
        }
        if (limits.WorkingFolder && ::chdir(limits.WorkingFolder->c_str()) != 0) {
            ::_exit(126);
        }
        if (limits.PathVariable && ::setenv("PATH", limits.PathVariable->c_str(), 1) != 0) {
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
    // An exit with status 3 gives Status 3 and Signal 0; an end by SIGKILL gives Status -1 and
    // Signal 9.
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

#endif

} // namespace CliTest
