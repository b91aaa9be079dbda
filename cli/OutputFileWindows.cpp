// The outputs' road on Windows (see OutputFile.h): the same roads as on
// POSIX systems, through the wide Win32 API. A temporary file replaces the
// output with ReplaceFileW, which keeps the replaced file's attributes, or
// with MoveFileExW where there is none yet; Ctrl-C and the console's close
// remove the temporary files before the tool ends.

#include "OutputFile.h"

#include "SystemFile.h"
#include "ToolError.h"

#include "platform/Utf8.h"
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace TandrelTool {

enum class OutputRoad { Replace, InPlace, StandardOutput };

struct OutputFiles::Output {
    OutputRoad Road = OutputRoad::InPlace;
    std::string Name;         // names the output in messages
    std::wstring Target;      // the file that ends up holding the output
    std::string LibraryPath;  // where the library writes, as UTF-8
    std::wstring LibraryWide; // the same, as the Win32 API takes it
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

// The temporary files the console handler removes; one lock with the steps
// that make, register and put them in place.
std::mutex PendingLock;
std::atomic<std::atomic<const char*>*> PendingFiles{nullptr};
std::atomic<std::size_t> PendingCount{0};

ToolOutputError SystemError(const std::string& name, const std::string& what, int error)
{
    return ToolOutputError(name, what + std::strerror(error));
}

ToolOutputError LastError(const std::string& name, const std::string& what)
{
    return SystemError(name, what, ErrnoOfWindowsError(::GetLastError()));
}

// The line the handler says before the tool stops (what a batch did so far).
std::mutex InterruptLock;
std::string InterruptLine;

BOOL WINAPI RemovePendingFilesAndStop(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    {
        // The handler runs on a thread of its own: it may lock and write.
        const std::lock_guard<std::mutex> lock(InterruptLock);
        if (!InterruptLine.empty()) {
            DWORD written = 0;
            ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), InterruptLine.data(),
                        static_cast<DWORD>(InterruptLine.size()), &written, nullptr);
        }
    }
    // The library may hold a temporary file open: the C runtime's streams
    // are closed first, which Windows asks before a file can go.
    const std::lock_guard<std::mutex> lock(PendingLock);
    ::_fcloseall();
    std::atomic<const char*>* pending = PendingFiles.load();
    const std::size_t count = PendingCount.load();
    for (std::size_t i = 0; pending != nullptr && i < count; ++i) {
        if (const char* path = pending[i].load()) {
            ::_wunlink(WidePath(path).c_str());
        }
    }
    // Ends the tool as Ctrl-C would have without us.
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

std::wstring FolderOf(const std::wstring& path)
{
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? L"." : folder.wstring();
}

// A new, empty file in `folder` that no other run has; its path.
std::wstring CreateTemporaryFile(const std::string& name, const std::wstring& folder)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t unique[64];
        std::swprintf(unique, 64, L"\\.tandrel-xml-%lx-%lx-%x", ::GetCurrentProcessId(), ::GetTickCount(), counter++);
        const std::wstring path = folder + unique;
        const HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return path;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            throw LastError(name, Said(ProjectStatus::CannotOpenOutput));
        }
    }
    throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), EEXIST);
}

void CopyToStandardOutput(const std::wstring& path, const std::string& name)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw LastError(name, Said(ProjectStatus::OutputIncomplete));
    }
    struct Closer {
        HANDLE Handle;
        ~Closer() { ::CloseHandle(Handle); }
    } closer{file};
    // The bytes as they are: standard output is in text mode for messages.
    std::fflush(stdout);
    const int mode = ::_setmode(::_fileno(stdout), _O_BINARY);
    struct ModeBack {
        int Mode;
        ~ModeBack()
        {
            if (Mode != -1) {
                ::_setmode(::_fileno(stdout), Mode);
            }
        }
    } modeBack{mode};
    char block[65536];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file, block, sizeof block, &count, nullptr)) {
            throw LastError(name, Said(ProjectStatus::OutputIncomplete));
        }
        if (count == 0) {
            return;
        }
        if (std::fwrite(block, 1, count, stdout) != count || std::fflush(stdout) != 0) {
            throw SystemError(name, Said(ProjectStatus::OutputIncomplete), errno);
        }
    }
}

// An output replaced by a temporary file beside it.
OutputFiles::Output ReplaceRoad(OutputFiles::Output planned, const std::wstring& target)
{
    planned.Road = OutputRoad::Replace;
    planned.Target = target;
    planned.LibraryWide = CreateTemporaryFile(planned.Name, FolderOf(target));
    planned.LibraryPath = Utf8Path(planned.LibraryWide);
    return planned;
}

bool StandardOutputWasClosed = false;

// The road of one output (see OutputFiles), its temporary file made.
OutputFiles::Output PlanOutput(const std::string& output, const std::string& name)
{
    OutputFiles::Output planned;
    planned.Name = name;
    if (output == "-") {
        if (StandardOutputWasClosed) {
            throw ToolInputError(name, "is closed: there is nowhere to write the configuration file");
        }
        planned.Road = OutputRoad::StandardOutput;
        wchar_t folder[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH) {
            throw LastError(name, Said(ProjectStatus::CannotOpenOutput));
        }
        std::wstring trimmed(folder, length);
        while (!trimmed.empty() && (trimmed.back() == L'\\' || trimmed.back() == L'/')) {
            trimmed.pop_back();
        }
        planned.LibraryWide = CreateTemporaryFile(name, trimmed);
        planned.LibraryPath = Utf8Path(planned.LibraryWide);
        return planned;
    }
    const std::wstring wide = WidePath(output);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), EISDIR);
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            // A device (NUL) has no attributes to tell but opens.
            const HANDLE device = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr);
            if (device == INVALID_HANDLE_VALUE) {
                throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), ErrnoOfWindowsError(error));
            }
            ::CloseHandle(device);
            planned.Road = OutputRoad::InPlace;
            planned.LibraryPath = output;
            return planned;
        }
        return ReplaceRoad(std::move(planned), wide);
    }
    // A file we could not write ourselves is not replaced either; what
    // is not a file on a disk (a device, a pipe) is written where it is.
    const HANDLE existing = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        throw LastError(name, Said(ProjectStatus::CannotOpenOutput));
    }
    const DWORD type = ::GetFileType(existing);
    ::CloseHandle(existing);
    if (type != FILE_TYPE_DISK) {
        planned.Road = OutputRoad::InPlace;
        planned.LibraryPath = output;
        return planned;
    }
    return ReplaceRoad(std::move(planned), wide);
}

// Puts `from` in place of `to`: ReplaceFileW where `to` exists, else a
// move. The replaced file's attributes are put back where the replace did
// not keep them (a move, or Wine). False with the error set.
bool ReplaceWith(const std::wstring& from, const std::wstring& to)
{
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) &&
        !::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    if (::GetFileAttributesW(to.c_str()) != attributes) {
        ::SetFileAttributesW(to.c_str(), attributes);
    }
    return true;
}

} // namespace

std::string LinkTarget(const std::string& path)
{
    // MinGW's library follows no symbolic links (nor makes any); the system
    // does, where a path holds one.
    return path;
}

void SetInterruptLine(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(InterruptLock);
    InterruptLine = line.empty() ? std::string() : line + "\n";
}

void WriteOutputFile(const std::string& output, const std::string& name, std::string_view bytes)
{
    OutputFiles outputs(1);
    const std::string& path = outputs.Prepare(output, name);
    {
        std::FILE* file = ::_wfopen(WidePath(path).c_str(), L"wb");
        if (file == nullptr) {
            throw SystemError(name, Said(ProjectStatus::CannotOpenOutput), errno);
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        const int writeError = errno;
        if (std::fclose(file) != 0 || !written) {
            throw SystemError(name, Said(ProjectStatus::OutputIncomplete), written ? errno : writeError);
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
    ::SetConsoleCtrlHandler(RemovePendingFilesAndStop, TRUE);
}

OutputFiles::~OutputFiles()
{
    const std::lock_guard<std::mutex> lock(PendingLock);
    for (std::size_t i = m_committed; i < m_outputs.size(); ++i) {
        if (m_outputs[i].Road != OutputRoad::InPlace) {
            m_pending[i].store(nullptr);
            ::DeleteFileW(m_outputs[i].LibraryWide.c_str());
        }
    }
    ::SetConsoleCtrlHandler(RemovePendingFilesAndStop, FALSE);
    PendingCount.store(0);
    PendingFiles.store(nullptr);
}

const std::string& OutputFiles::Prepare(const std::string& output, const std::string& name)
{
    if (m_outputs.size() == m_capacity) {
        throw std::logic_error("more outputs prepared than announced");
    }
    // No Ctrl-C between the temporary file's creation and its registration.
    const std::lock_guard<std::mutex> lock(PendingLock);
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
    // Windows gives the tool's own files no standard descriptor; only a
    // missing standard output is to be told.
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    StandardOutputWasClosed = output == nullptr || output == INVALID_HANDLE_VALUE;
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
            ::DeleteFileW(output.LibraryWide.c_str());
        };
        try {
            CopyToStandardOutput(output.LibraryWide, output.Name);
        } catch (...) {
            remove();
            throw;
        }
        remove();
        return;
    }
    const std::lock_guard<std::mutex> lock(PendingLock);
    const bool replaced = ReplaceWith(output.LibraryWide, output.Target);
    const DWORD error = ::GetLastError();
    m_pending[index].store(nullptr);
    if (!replaced) {
        ::DeleteFileW(output.LibraryWide.c_str());
        throw SystemError(output.Name, "the output file cannot be replaced: ", ErrnoOfWindowsError(error));
    }
}

} // namespace TandrelTool
