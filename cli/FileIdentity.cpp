#include "FileIdentity.h"

#include "OutputFile.h"

#include <filesystem>
#include <tuple>

#if defined(_WIN32)
#include "SystemFile.h"

#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace TandrelTool {

namespace fs = std::filesystem;

bool FileIdentity::operator==(const FileIdentity& other) const noexcept
{
    return !(*this < other) && !(other < *this);
}

bool FileIdentity::operator<(const FileIdentity& other) const noexcept
{
    if (Exists != other.Exists) {
        return Exists < other.Exists;
    }
    return Exists ? std::tie(Device, File) < std::tie(other.Device, other.File) : Path < other.Path;
}

std::string NormalPath(const std::string& path)
{
    std::error_code error;
    // Absolute first: a relative path whose first part does not exist would
    // otherwise stay relative while "./" of it became absolute.
    // UTF-8 both ways: on Windows a narrow path would be the ANSI code page.
    const fs::path absolute = fs::absolute(fs::u8path(path), error);
    if (error) {
        return fs::u8path(path).lexically_normal().u8string();
    }
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) {
        resolved = absolute.lexically_normal();
    }
    return resolved.u8string();
}

FileIdentity IdentifyFile(const std::string& path)
{
    const std::string target = LinkTarget(path);
    FileIdentity identity;
#if defined(_WIN32)
    // st_ino is always 0 there: the volume's serial number and the file's
    // index tell a file.
    const HANDLE file =
        ::CreateFileW(WidePath(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &information)) {
        identity.Exists = true;
        identity.Device = information.dwVolumeSerialNumber;
        identity.File = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    } else {
        identity.Path = NormalPath(target);
    }
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
    }
#else
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        identity.Exists = true;
        identity.Device = static_cast<std::uint64_t>(status.st_dev);
        identity.File = static_cast<std::uint64_t>(status.st_ino);
    } else {
        identity.Path = NormalPath(target);
    }
#endif
    return identity;
}

} // namespace TandrelTool
