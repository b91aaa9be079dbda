#include "platform/LargeBlock.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace Tessaly::CorvaneUtils {

void AdviseLargePages(void* block, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The kernel backs a range with a large page only when the whole
    // aligned page lies inside it; the advice covers just those.
    constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(LargePage - 1);
    if (first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace Tessaly::CorvaneUtils
