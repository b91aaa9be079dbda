#pragma once

// Output that fails, for the fault sweeps only.

#include <cstddef>
#include <cstdint>

#include <signal.h>
#include <sys/resource.h>

namespace FaultInjection {

// While on, closing a regular file that was open for writing fails with EIO
// once the file is closed, as a network file system reports data that did
// not reach the server. fclose and close of the executable are hooked
// (IoHook.cpp); so are the library's calls, which the static library makes
// through them.
void FailClosingWrittenFiles(bool on) noexcept;
std::size_t FailedCloses() noexcept;

// For its lifetime, no regular file of the process grows beyond `bytes`:
// the write that reaches the limit is cut short and the next one fails with
// EFBIG, as on a full disk. The kernel does it (RLIMIT_FSIZE), so every
// write counts, stdio's own flushes included. SIGXFSZ, which the kernel
// sends with EFBIG, is ignored meanwhile unless `keepSignal` leaves it to
// the code under test, as a user's `ulimit -f` does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes, bool keepSignal = false);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_savedLimit{};
    struct sigaction m_savedAction {};
};

} // namespace FaultInjection
