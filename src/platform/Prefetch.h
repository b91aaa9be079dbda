#pragma once

// A hint that memory is about to be read, for loops that walk a tree's nodes
// in order and would otherwise wait on each node's scattered pieces in turn.
#include <cstddef>
#include <cstdint>

namespace Tessaly::CorvaneUtils::MemoryHint {

inline void Prefetch(const void* address) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

// The line `bytes` past `base`, by address only: `base` may be null (an
// empty list), where pointer arithmetic would not be defined.
inline void PrefetchPast(const void* base, std::size_t bytes) noexcept
{
    Prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + bytes));
}

} // namespace Tessaly::CorvaneUtils::MemoryHint
