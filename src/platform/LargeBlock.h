#pragma once

#include <cstddef>

namespace Tessaly::CorvaneUtils {

// Blocks of this size or more are worth backing with large pages.
constexpr std::size_t LargeBlockBytes = std::size_t(4) << 20;

// Asks the system to back the whole large pages inside a block of `bytes`
// from ::operator new with large pages, so that filling it faults once per
// large page rather than once per page. Only advice: nothing changes for the
// block's owner, and a system without it ignores the call.
void AdviseLargePages(void* block, std::size_t bytes) noexcept;

// ::operator new(bytes), advised as above when it is large.
inline void* AllocateBlock(std::size_t bytes)
{
    void* block = ::operator new(bytes);
    if (bytes >= LargeBlockBytes) {
        AdviseLargePages(block, bytes);
    }
    return block;
}

} // namespace Tessaly::CorvaneUtils
