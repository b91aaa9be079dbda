// Every replaceable form of operator new and delete, over the program's
// backend. A failure throws std::bad_alloc at once: the fault sweeps want
// the failure itself, not a new-handler's second try.

#include "support/OperatorNew.h"

#include <new>

namespace {

using namespace OperatorNewBackend;

void* AllocateOrThrow(std::size_t size)
{
    // A request for zero bytes must still give a non-null pointer. Asking for one byte keeps null
    // from Allocate meaning failure only.
    void* block = Allocate(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// posix_memalign wants at least the alignment of a pointer.
std::size_t Alignment(std::align_val_t alignment)
{
    const auto value = static_cast<std::size_t>(alignment);
    // Where pointers take 8 bytes, an alignment of 2 becomes 8 and 64 stays, which meets the
    // minimum AllocateAligned asks for.
    return value < sizeof(void*) ? sizeof(void*) : value;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* block = AllocateAligned(size == 0 ? 1 : size, Alignment(alignment));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Calls the backend directly, because this form reports failure as null; an exception leaving
    // a noexcept function would end the program.
    return Allocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size == 0 ? 1 : size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size == 0 ? 1 : size, Alignment(alignment));
}

// Each form of delete ends in Release, whichever allocator gave the block. Release therefore has
// to take blocks from both Allocate and AllocateAligned, and null, which operator delete accepts.
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
// The size is not passed on: compilers differ in whether they call the sized form, so both must do
// the same.
void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}
// A new expression calls this form itself when the constructor throws after a nothrow allocation.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    Release(block);
}
// The counterpart for aligned nothrow allocations, again for a constructor that throws.
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(block);
}
