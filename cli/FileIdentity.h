#pragma once

#include <cstdint>
#include <string>

namespace TandrelTool {

// What a path names, for telling whether two paths are one file whatever the
// current folder and whether the file exists yet. A file that exists is
// known by the system's identity of it (here its device and inode), so a hard
// link, a link or another spelling of its path is the same file; one that
// does not exist yet by its absolute, lexically normalised path whose
// existing folder part is resolved through links. Symbolic links at the end
// of the path are followed first, as a write to it follows them.
struct FileIdentity {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t File = 0;
    std::string Path; // only when it does not exist

    bool operator==(const FileIdentity& other) const noexcept;
    bool operator<(const FileIdentity& other) const noexcept;
};

FileIdentity IdentifyFile(const std::string& path);

// The absolute, lexically normalised form of `path`, its existing folder
// part resolved through links ("sub/../a.xml" and "./a.xml" give one text).
std::string NormalPath(const std::string& path);

} // namespace TandrelTool
