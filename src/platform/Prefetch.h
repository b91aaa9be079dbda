#pragma once

// A hint that memory is about to be read, for loops that walk a tree's nodes
// in order and would otherwise wait on each node's scattered pieces in turn.
namespace Tessaly::CorvaneUtils::MemoryHint {

inline void Prefetch(const void* address) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

} // namespace Tessaly::CorvaneUtils::MemoryHint
