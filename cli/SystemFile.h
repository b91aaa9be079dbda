#pragma once

#include <cstddef>
#include <string>

// The system's side of the tool's files: paths are UTF-8 everywhere in the
// tool, and opened here as the system takes them (on Windows by their UTF-16
// through the wide API, in binary mode).
namespace TandrelTool {

// A descriptor of the file opened for reading; -1 with errno set.
int OpenForReading(const std::string& path);

// Up to `size` bytes from `fd`; 0 at the end, -1 with errno set.
long long ReadDescriptor(int fd, char* buffer, std::size_t size);

// Where `fd` reads next when it reads a regular file, which can be read
// again from there; -1 for anything else (a pipe, a terminal, a device).
long long RegularFileOffset(int fd);

// Moves `fd` to read from `offset` on; false with errno set.
bool SeekDescriptor(int fd, long long offset);

#if defined(_WIN32)
// A UTF-8 path as the wide API takes it, and back.
std::wstring WidePath(const std::string& path);
std::string Utf8Path(const std::wstring& path);
// The errno value of a Win32 error code, so that messages read as on Linux.
int ErrnoOfWindowsError(unsigned long error);
#endif

} // namespace TandrelTool
