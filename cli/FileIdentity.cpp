#include "FileIdentity.h"

#include "OutputFile.h"

#include <filesystem>
#include <tuple>

#include <sys/stat.h>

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
    const fs::path absolute = fs::absolute(path, error);
    if (error) {
        return fs::path(path).lexically_normal().string();
    }
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) {
        resolved = absolute.lexically_normal();
    }
    return resolved.string();
}

FileIdentity IdentifyFile(const std::string& path)
{
    const std::string target = LinkTarget(path);
    FileIdentity identity;
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        identity.Exists = true;
        identity.Device = static_cast<std::uint64_t>(status.st_dev);
        identity.File = static_cast<std::uint64_t>(status.st_ino);
    } else {
        identity.Path = NormalPath(target);
    }
    return identity;
}

} // namespace TandrelTool
