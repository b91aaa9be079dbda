/*
 * Hooks fclose and close for the whole executable: each call goes on to the C library, and a close
 * that succeeded is reported as EIO while the switch is on and the descriptor is a regular file
 * open for writing. The hooks decide before closing, since a closed descriptor can no longer be
 * asked. The size limit shares nothing with them; it holds from constructor to destructor.
 */
#include "IoFaults.h"
#include "UnderAsan.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#ifdef TANDREL_FAULT_UNDER_ASAN
int __interceptor_fclose(std::FILE* file);
#else
int _IO_fclose(std::FILE* file);
#endif
int __close(int fd);
}

namespace {

bool g_failCloses = false;
std::size_t g_failedCloses = 0;

int RealFclose(std::FILE* file)
{
#ifdef TANDREL_FAULT_UNDER_ASAN
    return __interceptor_fclose(file);
#else
    return _IO_fclose(file);
#endif
}

bool IsWrittenRegularFile(int fd) noexcept
{
    if (fd < 0) {
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status {};
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool FailsThisClose(int fd) noexcept
{
    if (!g_failCloses || !IsWrittenRegularFile(fd)) {
        return false;
    }
    ++g_failedCloses;
    return true;
}

} // namespace

namespace FaultInjection {

void FailClosingWrittenFiles(bool on) noexcept
{
    g_failCloses = on;
    g_failedCloses = 0;
}

std::size_t FailedCloses() noexcept
{
    return g_failedCloses;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes, bool keepSignal)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // With keepSignal the null action changes nothing and only fills m_savedAction, so the
    // destructor can restore in either case.
    if (::sigaction(SIGXFSZ, keepSignal ? nullptr : &ignore, &m_savedAction) != 0 ||
        ::getrlimit(RLIMIT_FSIZE, &m_savedLimit) != 0) {
        throw std::runtime_error("cannot ignore SIGXFSZ or read the file size limit");
    }
    rlimit limit = m_savedLimit;
    // Only the soft limit moves, so the saved value can be set again.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    // No destructor runs after a throwing constructor, so the signal action is put back here.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
        throw std::runtime_error("cannot set the file size limit");
    }
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
    ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
}

} // namespace FaultInjection

extern "C" {

int fclose(std::FILE* file)
{
    const bool fails = FailsThisClose(file == nullptr ? -1 : ::fileno(file));
    const int result = RealFclose(file);
    if (fails && result == 0) {
        errno = EIO;
        return EOF;
    }
    return result;
}

int close(int fd)
{
    const bool fails = FailsThisClose(fd);
    const int result = __close(fd);
    if (fails && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

} // extern "C"
