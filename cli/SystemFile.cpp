/*
 * Opens, reads and repositions input files through plain descriptors, with one set of functions
 * for Windows and one for POSIX systems behind the same signatures. A descriptor from
 * OpenForReading goes to ReadDescriptor, and an offset taken by RegularFileOffset can later be
 * handed to SeekDescriptor to read again from there. Nothing here closes a descriptor; that stays
 * with the caller.
 */
#include "SystemFile.h"

#include "platform/Utf8.h"

#include <cerrno>

#include <fcntl.h>

#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace TandrelTool {

#if defined(_WIN32)

std::wstring WidePath(const std::string& path)
{
    return Tessaly::CorvaneUtils::Utf8::Decode(path);
}

std::string Utf8Path(const std::wstring& path)
{
    return Tessaly::CorvaneUtils::Utf8::EncodeCodePoints(path);
}

int ErrnoOfWindowsError(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    // Codes not listed, even 0, become EIO, so the result is never 0.
    default:
        return EIO;
    }
}

int OpenForReading(const std::string& path)
{
    // Binary: text mode would stop at a 0x1A byte and drop CRs.
    return ::_wopen(WidePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long long ReadDescriptor(int fd, char* buffer, std::size_t size)
{
    // _read returns an int, so a request is capped at 1 GiB: asked for 3 GiB, it gives at most
    // 1073741824 bytes.
    const unsigned most = size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size);
    return ::_read(fd, buffer, most);
}

long long RegularFileOffset(int fd)
{
    struct _stat64 status {};
    if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        return -1;
    }
    return ::_lseeki64(fd, 0, SEEK_CUR);
}

bool SeekDescriptor(int fd, long long offset)
{
    return ::_lseeki64(fd, offset, SEEK_SET) == offset;
}

#else

int OpenForReading(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

long long ReadDescriptor(int fd, char* buffer, std::size_t size)
{
    // A pipe or terminal may give fewer bytes than asked for before its end; only 0 means the end.
    return ::read(fd, buffer, size);
}

long long RegularFileOffset(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    // Seeking by 0 from the current position moves nothing and returns that position.
    return static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
}

bool SeekDescriptor(int fd, long long offset)
{
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

#endif

} // namespace TandrelTool
