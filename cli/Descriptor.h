#pragma once

#include <unistd.h>

namespace TandrelTool {

// A file descriptor closed when the step that opened it ends, also by an
// exception. The standard streams' descriptors are never closed.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd > STDERR_FILENO) {
            ::close(m_fd);
        }
    }
    int Get() const noexcept { return m_fd; }
    // Gives the descriptor up, for a close whose failure must be seen.
    int Release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace TandrelTool
