/*
 * Runs a command of the tool in a forked child per fault and judges what it leaves. A sweep first
 * warms the command up in this process, then takes a faultless reference run, whose allocation
 * count or output size sets the schedule and whose output is the normal one. For each fault it
 * puts old files in place, forks, and gathers standard output, standard error and a report through
 * three pipes. Exit status, message, files and live blocks are then checked. Complaints are
 * collected in the result, so one bad run doesn't stop the sweep.
 */
#include "ToolSweep.h"

#include "IoFaults.h"
#include "UnderAsan.h"
#include "settings/SettingsMemory.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef TANDREL_FAULT_UNDER_ASAN
#include <sanitizer/lsan_interface.h>

// A child is forked from this process for every run: a small quarantine of
// freed memory keeps the process, and so each fork, small (ASAN_OPTIONS
// still overrides it).
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

namespace ToolSweep {
namespace {

using FaultInjection::FailureMode;
using FaultSweep::SweepResult;

// A child that hangs is ended by SIGALRM, which the parent sees as a death by signal.
constexpr unsigned ChildTimeoutSeconds = 60;

// What the child tells the parent, in one write.
struct ChildReport {
    // The struct crosses the pipe as raw bytes, so its fields must stay plain values; a string or
    // pointer would mean nothing in the parent.
    int Status = -1;
    FaultInjection::AllocationCounts Counts;
    std::size_t LiveBlocks = 0;
    bool LiveBlocksOverflowed = false;
    bool SanitizerFoundLeaks = false;
    std::size_t FailedCloses = 0;
};

// The pointers lead into the strings of args, which must outlive the result and not be changed
// meanwhile. The closing null makes the vector one longer than args, so argc is taken from args.
std::vector<char*> ArgumentVector(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Text still buffered at a fork would be in both processes and could come out twice, so this runs
// before each fork as well as before descriptors are swapped.
void FlushStandardStreams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

// Never returns: it leaves by _exit, so that the child doesn't run the exit handlers and
// destructors of the test program it is a copy of. The faults are set up from the outside in, with
// the allocation counter last.
[[noreturn]] void RunChild(std::vector<std::string> args, const ChildFaults& faults, int out, int err, int report)
{
    // A failed open gives -1, which dup2 rejects, so one test covers both. The parent learns of it
    // by the report that never comes.
    if ((faults.StandardOutputFile.empty()
             ? ::dup2(out, STDOUT_FILENO)
             : ::dup2(::open(faults.StandardOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
                      STDOUT_FILENO)) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0) {
        ::_exit(125);
    }
    ::alarm(ChildTimeoutSeconds);
    // Stays in force to the end, as _exit skips its destructor. The report still gets through,
    // because the limit concerns regular files and not pipes.
    std::optional<FaultInjection::FileSizeLimit> limit;
    if (faults.FileSizeLimit) {
        // SIGXFSZ as a user's limit leaves it: the tool's to handle.
        limit.emplace(*faults.FileSizeLimit, true);
    }
    FaultInjection::FailClosingWrittenFiles(faults.FailCloses);
    // Built before the counter is armed, so that its allocations are neither counted nor failed.
    std::vector<char*> argv = ArgumentVector(args);

    ChildReport result;
    FaultInjection::Arm(faults.FailAt, faults.Mode);
    result.Status = TandrelTool::ToolMain(static_cast<int>(args.size()), argv.data());
    // What the process's exit would do, while memory is still short: the
    // tree that `write` leaves to it goes back, then every other block must
    // have gone already.
    FlushStandardStreams();
    Tessaly::CorvaneUtils::SettingsMemory::ReleaseLeftToProcessExit();
    result.Counts = FaultInjection::Disarm();
    result.FailedCloses = FaultInjection::FailedCloses();
    result.LiveBlocks = FaultInjection::LiveBlocks();
    result.LiveBlocksOverflowed = FaultInjection::LiveBlocksOverflowed();
#ifdef TANDREL_FAULT_UNDER_ASAN
    result.SanitizerFoundLeaks = faults.SanitizerLeakCheck && __lsan_do_recoverable_leak_check() != 0;
#endif
    // A short write makes the report's size wrong, and the parent then treats it as absent.
    const bool sent = ::write(report, &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::_exit(sent ? 0 : 124);
}

// Reads the child's three pipes to their ends.
void Collect(int out, int err, int report, ChildRun& run, ChildReport& result, bool& reported)
{
    std::string reportBytes;
    // The three pipes are read side by side. Reading one to its end first could hang: the child
    // would block on another that is full and never close the first.
    pollfd fds[] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {report, POLLIN, 0}};
    std::string* sinks[] = {&run.Out, &run.Err, &reportBytes};
    int open = 3;
    while (open > 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 3; ++i) {
            // poll skips a negative descriptor and clears its revents, so a pipe that has ended
            // stays quiet in its slot.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char block[4096];
            const ssize_t count = ::read(fds[i].fd, block, sizeof block);
            if (count > 0) {
                // Index i names the same pipe in fds and in sinks, so the two arrays must keep one
                // order.
                sinks[i]->append(block, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // The end of the data and a read error both finish the pipe; an interrupted read
                // leaves it open for the next round.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // A child that died before or while reporting leaves another number of bytes; result then
    // keeps its defaults.
    reported = reportBytes.size() == sizeof result;
    if (reported) {
        std::memcpy(&result, reportBytes.data(), sizeof result);
    }
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

// Only the first line of the errors is shown: status 2 with "out of memory" and more lines below
// reads "exit 2: out of memory".
std::string ChildRun::Describe() const
{
    return (Exited ? "exit " + std::to_string(Status) : "signal " + std::to_string(Signal)) +
           (Err.empty() ? std::string() : ": " + FirstLine(Err));
}

ChildRun RunTool(const std::vector<std::string>& args, const ChildFaults& faults)
{
    int pipes[3][2];
    for (auto& ends : pipes) {
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
    }
    std::vector<std::string> command{"tandrel-xml"};
    command.insert(command.end(), args.begin(), args.end());
    FlushStandardStreams();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        for (auto& ends : pipes) {
            ::close(ends[0]);
        }
        RunChild(std::move(command), faults, pipes[0][1], pipes[1][1], pipes[2][1]);
    }
    // The parent's copies of the write ends must go, or the pipes would never come to their end
    // and Collect would wait for ever.
    for (auto& ends : pipes) {
        ::close(ends[1]);
    }
    ChildRun run;
    ChildReport result;
    bool reported = false;
    // Reading comes before waiting: a child blocked on a full pipe can't exit.
    Collect(pipes[0][0], pipes[1][0], pipes[2][0], run, result, reported);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal outweighs a report that did arrive, so a child that crashes after sending it is not
    // taken for a normal exit.
    if (WIFSIGNALED(status)) {
        run.Signal = WTERMSIG(status);
        return run;
    }
    if (!reported) {
        run.Signal = -1; // the child died without its report
        return run;
    }
    run.Exited = true;
    // This is what ToolMain returned. The process's own exit code only tells whether the report
    // was sent.
    run.Status = result.Status;
    run.Counts = result.Counts;
    run.LiveBlocks = result.LiveBlocks;
    run.LiveBlocksOverflowed = result.LiveBlocksOverflowed;
    run.SanitizerFoundLeaks = result.SanitizerFoundLeaks;
    run.FailedCloses = result.FailedCloses;
    return run;
}

// Runs the command once in this process with its output thrown away, so that whatever a first run
// sets up and keeps is inherited by the children. The command's files are really written, which is
// why the sweeps put the old files back afterwards.
void WarmUp(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"tandrel-xml"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv = ArgumentVector(command);
    FlushStandardStreams();
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    TandrelTool::ToolMain(static_cast<int>(command.size()), argv.data());
    // Flushed while the descriptors still lead to /dev/null, or the buffered rest would appear on
    // the real output.
    FlushStandardStreams();
    // An error state left on std::cout would swallow later output, in the forked children too.
    std::cout.clear();
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    ::close(null);
}

namespace {

constexpr const char* OldContent = "the file before the run\n";

// The outputs of a command and what lies around them.
class Outputs {
public:
    explicit Outputs(const std::vector<std::filesystem::path>& paths) : m_paths(paths)
    {
        for (const std::filesystem::path& path : m_paths) {
            const std::filesystem::path folder = path.parent_path();
            // A folder shared by several outputs is kept once, or FolderNames would list its
            // entries repeatedly.
            if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end()) {
                m_folders.push_back(folder);
            }
        }
    }

    void PutOldFiles() const
    {
        for (const std::filesystem::path& path : m_paths) {
            TestSupport::WriteFileBytes(path, OldContent);
        }
    }

    std::vector<std::string> Contents() const
    {
        std::vector<std::string> contents;
        for (const std::filesystem::path& path : m_paths) {
            // The mark stands in for a missing file, so that an output that was deleted differs
            // from both the old and the normal content.
            contents.push_back(std::filesystem::exists(path) ? TestSupport::ReadFileBytes(path) : "(absent)");
        }
        return contents;
    }

    // The names in the outputs' folders, sorted.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const std::filesystem::path& folder : m_folders) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                names.push_back(entry.path().string());
            }
        }
        // Directory iteration has no fixed order; sorted lists can be compared directly.
        std::sort(names.begin(), names.end());
        return names;
    }

    // "" when every output holds the old file or the normal output.
    std::string OldOrNormal(const std::vector<std::string>& normal) const
    {
        const std::vector<std::string> contents = Contents();
        for (std::size_t i = 0; i < contents.size(); ++i) {
            // Each output is judged alone, since a command with several may have replaced one
            // before it failed on the next. What may not be there is a mixture or a fragment.
            if (contents[i] != OldContent && contents[i] != normal[i]) {
                return m_paths[i].filename().string() + " is neither the old file nor the normal output (" +
                       std::to_string(contents[i].size()) + " bytes)";
            }
        }
        return {};
    }

private:
    std::vector<std::filesystem::path> m_paths;
    std::vector<std::filesystem::path> m_folders;
};

std::string LeftBehind(const ChildRun& run)
{
    // Comes first because the block count can't be relied on once the table has overflowed.
    if (run.LiveBlocksOverflowed) {
        return "too many live blocks to follow";
    }
    if (run.LiveBlocks != 0 || run.SanitizerFoundLeaks) {
        return "left " + std::to_string(run.LiveBlocks) + " blocks allocated" +
               (run.SanitizerFoundLeaks ? " (and the sanitizer found leaks)" : "");
    }
    return {};
}

} // namespace

SweepResult SweepAllocations(const ToolCase& command, const FaultSweep::SweepOptions& options)
{
    SweepResult result;
    const Outputs outputs(command.Outputs);

    WarmUp(command.Args);
    outputs.PutOldFiles();
    // Taken with every output already in place, so any other name seen after a run is something
    // the run left.
    const std::vector<std::string> folder = outputs.FolderNames();
    const ChildRun reference = RunTool(command.Args);
    // Without a good reference there is neither a schedule nor an output to compare with, so the
    // sweep ends here.
    if (!reference.Exited || reference.Status != 0 || !LeftBehind(reference).empty()) {
        result.Add("the reference run: " + reference.Describe() + " " + LeftBehind(reference));
        return result;
    }
    result.Allocations = reference.Counts.Allocations;
    const std::vector<std::string> normal = outputs.Contents();

    for (const FailureMode mode : {FailureMode::Once, FailureMode::FromThenOn}) {
        for (const std::uint64_t failAt : FaultSweep::Schedule(result.Allocations, options.MaxRunsPerMode)) {
            outputs.PutOldFiles();
            ChildFaults faults;
            faults.FailAt = failAt;
            faults.Mode = mode;
            const ChildRun run = RunTool(command.Args, faults);
            ++result.Runs;
            const std::string name = FaultSweep::DescribeRun(mode, failAt);
            if (!run.Exited) {
                result.Add(name + ": " + run.Describe());
                continue;
            }
            // Success is allowed, as the tool may get over a failed allocation, but then the
            // output must be exactly the normal one.
            if (run.Status == 0) {
                if (outputs.Contents() != normal || run.Out != reference.Out) {
                    result.Add(name + ": succeeded, but its output differs from the normal output");
                }
            } else if (run.Status != 2 || run.Err.find("out of memory") == std::string::npos) {
                result.Add(name + ": " + run.Describe() + " instead of out of memory");
            } else if (const std::string kept = outputs.OldOrNormal(normal); !kept.empty()) {
                result.Add(name + ": out of memory, but " + kept);
            }
            if (outputs.FolderNames() != folder) {
                result.Add(name + ": left another file beside the outputs");
            }
            // The scheduled number comes from the reference's count, so a run that never reached
            // it took another course than the reference.
            if (mode == FailureMode::Once && run.Counts.Failures == 0) {
                result.Add(name + ": made only " + std::to_string(run.Counts.Allocations) +
                           " allocations, fewer than the reference run");
            }
            if (const std::string left = LeftBehind(run); !left.empty()) {
                result.Add(name + ": " + left);
            }
        }
    }
    return result;
}

SweepResult SweepWrites(const ToolCase& command, int status, const std::string& message, std::uint64_t maxRuns)
{
    SweepResult result;
    const bool toStandardOutput = command.Outputs.empty();
    const Outputs outputs(toStandardOutput ? std::vector<std::filesystem::path>{} : command.Outputs);

    // One run under a size limit or failing closes. Standard output goes to a file when it is the
    // output under test, since the limit has no effect on a pipe; it is read back before the
    // scratch folder goes.
    const auto run = [&](std::optional<std::uint64_t> limit, bool failCloses, std::string& out) {
        outputs.PutOldFiles();
        ChildFaults faults;
        faults.FileSizeLimit = limit;
        faults.FailCloses = failCloses;
        faults.SanitizerLeakCheck = false;
        TestSupport::TempFolder scratch;
        if (toStandardOutput) {
            faults.StandardOutputFile = scratch.Path("stdout");
        }
        ChildRun ran = RunTool(command.Args, faults);
        out = toStandardOutput ? TestSupport::ReadFileBytes(faults.StandardOutputFile) : ran.Out;
        return ran;
    };

    WarmUp(command.Args);
    outputs.PutOldFiles();
    const std::vector<std::string> folder = outputs.FolderNames();
    std::string normalOut;
    const ChildRun reference = run(std::nullopt, false, normalOut);
    const std::vector<std::string> normal = outputs.Contents();
    // The limit applies to each file, and the first output gives the size. An empty output leaves
    // no write to cut, so it is refused.
    const std::uint64_t size = toStandardOutput ? normalOut.size() : normal.front().size();
    if (!reference.Exited || reference.Status != 0 || size == 0) {
        result.Add("the reference run: " + reference.Describe());
        return result;
    }
    result.Allocations = size;
    result.Counted = "bytes";

    // Every K below the size, then the close of a file (standard output
    // is left open for the process's exit).
    std::vector<std::optional<std::uint64_t>> limits;
    for (const std::uint64_t k : FaultSweep::Schedule(size, maxRuns)) {
        // Shifts the schedule from counting from 1 to counting from 0: for 3 bytes, taken one by
        // one, the limits are 0, 1 and 2, each too small.
        limits.emplace_back(k - 1);
    }
    if (!toStandardOutput) {
        // The empty limit stands for the run in which the closes fail instead.
        limits.emplace_back(std::nullopt);
    }
    for (const std::optional<std::uint64_t>& limit : limits) {
        const bool failCloses = !limit.has_value();
        std::string out;
        const ChildRun ran = run(limit, failCloses, out);
        ++result.Runs;
        const std::string name =
            failCloses ? std::string("closes failing") : "writes cut at " + std::to_string(*limit) + " bytes";
        if (!ran.Exited) {
            result.Add(name + ": " + ran.Describe());
            continue;
        }
        if (ran.Status != status || ran.Err.find(message) == std::string::npos) {
            result.Add(name + ": " + ran.Describe() + " instead of exit " + std::to_string(status) + " with \"" +
                       message + "\"");
        }
        // Stricter than in the allocation sweep: normal content isn't accepted here, only the old
        // file. With standard output both lists are empty and agree.
        if (outputs.Contents() != std::vector<std::string>(command.Outputs.size(), OldContent)) {
            result.Add(name + ": the old file was not kept");
        }
        if (outputs.FolderNames() != folder) {
            result.Add(name + ": left another file beside the output");
        }
        if (const std::string left = LeftBehind(ran); !left.empty()) {
            result.Add(name + ": " + left);
        }
    }
    std::string fullOut;
    // The boundary from the other side: a limit of exactly the output's size cuts nothing, so the
    // run must succeed with the normal output.
    const ChildRun full = run(size, false, fullOut);
    ++result.Runs;
    if (!full.Exited || full.Status != 0 || outputs.Contents() != normal || fullOut != normalOut) {
        result.Add("writes limited to the output's size: " + full.Describe() + ", not the normal output");
    }
    return result;
}

} // namespace ToolSweep
