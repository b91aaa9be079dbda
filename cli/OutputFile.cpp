#include "OutputFile.h"

#include "Descriptor.h"
#include "ToolError.h"

#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TandrelTool {

enum class OutputRoad { Replace, InPlace, StandardOutput };

struct OutputFiles::Output {
    OutputRoad Road = OutputRoad::InPlace;
    std::string Name;        // names the output in messages
    std::string Target;      // the file that ends up holding the output
    std::string LibraryPath; // where the library writes
};

namespace {

namespace fs = std::filesystem;

using Tessaly::CorvaneUtils::NativeTandrelXmlConfig::ProjectStatus;

// The library's words for the same failures, so that a file of the tool's
// own is said as the library says its outputs.
std::string Said(ProjectStatus status)
{
    return std::string(Tessaly::CorvaneUtils::NativeTandrelXmlConfig::Describe(status)) + ": ";
}
constexpr const char* TemporaryName = ".tandrel-xml-XXXXXX";
constexpr int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// What the signal handler removes: the run's temporary files.
std::atomic<std::atomic<const char*>*> PendingFiles{nullptr};
std::atomic<std::size_t> PendingCount{0};
struct sigaction PreviousActions[std::size(CleanedSignals)];

// The line the handler says before the tool stops (what a batch did so
// far): two buffers, so that one is whole while the other is refilled.
char InterruptLines[2][512];
std::size_t InterruptLengths[2];
std::atomic<int> CurrentInterruptLine{-1};

extern "C" void RemovePendingFilesAndStop(int signal)
{
    if (const int line = CurrentInterruptLine.load(); line >= 0) {
        const ssize_t ignored = ::write(STDERR_FILENO, InterruptLines[line], InterruptLengths[line]);
        static_cast<void>(ignored);
    }
    std::atomic<const char*>* pending = PendingFiles.load();
    const std::size_t count = PendingCount.load();
    for (std::size_t i = 0; pending != nullptr && i < count; ++i) {
        if (const char* path = pending[i].load()) {
            ::unlink(path);
        }
    }
    // Ends the tool as the signal would have without us.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

} // namespace

void SetInterruptLine(const std::string& line)
{
    if (line.empty()) {
        CurrentInterruptLine.store(-1);
        return;
    }
    const int next = CurrentInterruptLine.load() == 0 ? 1 : 0;
    const std::size_t length = std::min(line.size(), sizeof InterruptLines[next] - 1);
    std::memcpy(InterruptLines[next], line.data(), length);
    InterruptLines[next][length] = '\n';
    InterruptLengths[next] = length + 1;
    CurrentInterruptLine.store(next);
}

namespace {

ToolOutputError SystemError(const std::string& name, const std::string& what, int error)
{
    return ToolOutputError(name, what + std::strerror(error));
}

// The file a path names once the symbolic links at its end are followed; a
// link whose target does not exist yet gives that target.
std::string FollowLinks(const std::string& name, std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        // Some links (those of /proc) tell no size: grow until the target fits.
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 256), '\0');
        ssize_t length = 0;
        while ((length = ::readlink(path.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(length) == target.size()) {
            target.resize(target.size() * 2);
        }
        if (length < 0) {
            throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), errno);
        }
        target.resize(static_cast<std::size_t>(length));
        const fs::path link(path);
        path = fs::path(target).is_absolute() ? target : (link.parent_path() / target).string();
    }
    throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), ELOOP);
}

std::string FolderOf(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// A new, empty temporary file in `folder`, with `mode`; its path.
std::string CreateTemporaryFile(const std::string& name, const std::string& folder, mode_t mode,
                                const struct stat* replaced)
{
    std::string path = folder + "/" + TemporaryName;
    const Descriptor file(::mkostemp(path.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), errno);
    }
    // The replaced file's owner where we may give it (where not, the file is
    // ours, as a new one would be); its bits in any case.
    if (replaced != nullptr && ::fchown(file.Get(), replaced->st_uid, replaced->st_gid) != 0) {
        // not allowed: no failure
    }
    if (::fchmod(file.Get(), mode) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), error);
    }
    return path;
}

mode_t NewFileMode()
{
    // As the library's own open would make it: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void CopyToStandardOutput(const std::string& path, const std::string& name)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw SystemError(name, Said(ProjectStatus::OutputIncomplete), errno);
    }
    char block[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw SystemError(name, Said(ProjectStatus::OutputIncomplete), errno);
        }
        if (count == 0) {
            return;
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(STDOUT_FILENO, block + done, static_cast<std::size_t>(count - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                throw SystemError(name, Said(ProjectStatus::OutputIncomplete), errno);
            }
            done += written;
        }
    }
}

// The road of one output (see OutputFiles), its temporary file made.
bool StandardOutputWasClosed = false;

OutputFiles::Output PlanOutput(const std::string& output, const std::string& name)
{
    OutputFiles::Output planned;
    planned.Name = name;
    if (output == "-") {
        if (StandardOutputWasClosed) {
            throw ToolInputError(name, "is closed: there is nowhere to write the configuration file");
        }
        planned.Road = OutputRoad::StandardOutput;
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error);
        if (error) {
            throw ToolOutputError(name, Said(ProjectStatus::CannotOpenOutput) + error.message());
        }
        planned.LibraryPath = CreateTemporaryFile(name, folder.string(), 0600, nullptr);
        return planned;
    }
    // What the path names in the end decides the road, so that a device or
    // a pipe reached through a link (/dev/stdout) is written where it is.
    struct stat status {};
    if (::stat(output.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), errno);
        }
        planned.Road = OutputRoad::Replace;
        planned.Target = FollowLinks(output, output);
        planned.LibraryPath = CreateTemporaryFile(name, FolderOf(planned.Target), NewFileMode(), nullptr);
    } else if (S_ISDIR(status.st_mode)) {
        throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), EISDIR);
    } else if (S_ISREG(status.st_mode)) {
        // A file we could not write ourselves is not replaced either.
        const Descriptor check(::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (check.Get() < 0) {
            throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), errno);
        }
        planned.Road = OutputRoad::Replace;
        planned.Target = FollowLinks(output, output);
        planned.LibraryPath = CreateTemporaryFile(name, FolderOf(planned.Target), status.st_mode & 07777, &status);
    } else {
        planned.Road = OutputRoad::InPlace;
        planned.LibraryPath = output;
    }
    return planned;
}

// Holds the cleaned signals back while it lives.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : CleanedSignals) {
            sigaddset(&signals, signal);
        }
        ::sigprocmask(SIG_BLOCK, &signals, &m_previous);
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

} // namespace

std::string LinkTarget(const std::string& path)
{
    try {
        return FollowLinks(path, path);
    } catch (const ToolOutputError&) {
        return path; // a loop: taken as written
    }
}

void WriteOutputFile(const std::string& output, const std::string& name, std::string_view bytes)
{
    OutputFiles outputs(1);
    const std::string& path = outputs.Prepare(output, name);
    {
        Descriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
        if (file.Get() < 0) {
            throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), errno);
        }
        while (!bytes.empty()) {
            const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                throw SystemError(name, Said(ProjectStatus::OutputIncomplete), errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        if (::close(file.Release()) != 0) {
            throw SystemError(name, Said(ProjectStatus::OutputIncomplete), errno);
        }
    }
    outputs.CommitUpTo(1);
}

OutputFiles::OutputFiles(std::size_t count) : m_pending(new std::atomic<const char*>[count]), m_capacity(count)
{
    for (std::size_t i = 0; i < count; ++i) {
        m_pending[i].store(nullptr);
    }
    // Reserved, so that the paths the handler reads never move.
    m_outputs.reserve(count);
    PendingFiles.store(m_pending.get());
    PendingCount.store(count);
    for (std::size_t i = 0; i < std::size(CleanedSignals); ++i) {
        struct sigaction action {};
        ::sigaction(CleanedSignals[i], nullptr, &PreviousActions[i]);
        // A signal the caller ignores (nohup) stays ignored.
        if (PreviousActions[i].sa_handler == SIG_IGN) {
            continue;
        }
        action.sa_handler = RemovePendingFilesAndStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(CleanedSignals[i], &action, nullptr);
    }
}

OutputFiles::~OutputFiles()
{
    for (std::size_t i = m_committed; i < m_outputs.size(); ++i) {
        if (m_outputs[i].Road != OutputRoad::InPlace) {
            m_pending[i].store(nullptr);
            ::unlink(m_outputs[i].LibraryPath.c_str());
        }
    }
    for (std::size_t i = 0; i < std::size(CleanedSignals); ++i) {
        ::sigaction(CleanedSignals[i], &PreviousActions[i], nullptr);
    }
    PendingCount.store(0);
    PendingFiles.store(nullptr);
}

const std::string& OutputFiles::Prepare(const std::string& output, const std::string& name)
{
    if (m_outputs.size() == m_capacity) {
        throw std::logic_error("more outputs prepared than announced");
    }
    // No signal between the temporary file's creation and its registration.
    const SignalsBlocked blocked;
    m_outputs.push_back(PlanOutput(output, name));
    const Output& added = m_outputs.back();
    if (added.Road != OutputRoad::InPlace) {
        m_pending[m_outputs.size() - 1].store(added.LibraryPath.c_str());
    }
    return added.LibraryPath;
}

void OutputFiles::CommitUpTo(std::size_t count)
{
    for (; m_committed < count && m_committed < m_outputs.size(); ++m_committed) {
        Commit(m_committed);
    }
}

void ReserveStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open gives the lowest free descriptor: this one.
        const int standIn = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (standIn != fd && standIn >= 0) {
            ::close(standIn);
        }
        if (fd == STDOUT_FILENO) {
            StandardOutputWasClosed = true;
        }
    }
}

bool OutputFiles::WritesInPlace() const
{
    for (const Output& output : m_outputs) {
        if (output.Road == OutputRoad::InPlace) {
            return true;
        }
    }
    return false;
}

void OutputFiles::Commit(std::size_t index)
{
    Output& output = m_outputs[index];
    if (output.Road == OutputRoad::InPlace) {
        return;
    }
    if (output.Road == OutputRoad::StandardOutput) {
        const auto remove = [&] {
            m_pending[index].store(nullptr);
            ::unlink(output.LibraryPath.c_str());
        };
        try {
            CopyToStandardOutput(output.LibraryPath, output.Name);
        } catch (...) {
            remove();
            throw;
        }
        remove();
        return;
    }
    const int renamed = ::rename(output.LibraryPath.c_str(), output.Target.c_str());
    const int error = errno;
    m_pending[index].store(nullptr);
    if (renamed != 0) {
        ::unlink(output.LibraryPath.c_str());
        throw SystemError(output.Name, "the output file cannot be replaced: ", error);
    }
}

} // namespace TandrelTool
