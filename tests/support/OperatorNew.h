#pragma once

// What the replaced operator new and delete (OperatorNew.cpp) stand on: each
// program that links them gives its own, the fault hooks to fail
// allocations, the benchmarks to count them.

#include <cstddef>

namespace OperatorNewBackend {

// nullptr when the allocation is to fail; `alignment` is a power of two and
// at least that of a pointer.
void* Allocate(std::size_t size) noexcept;
void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept;
void Release(void* block) noexcept;

} // namespace OperatorNewBackend
