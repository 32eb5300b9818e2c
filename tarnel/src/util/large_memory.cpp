#include "util/large_memory.h"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarnel {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t wholeHugePages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

#ifdef __linux__

namespace {

std::uintptr_t mapOrThrow(std::size_t length)
{
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return reinterpret_cast<std::uintptr_t>(mapped);
}

// A range of `length` bytes (whole huge pages) at a 2 MB boundary, as huge pages need.
// Kernels place such a mapping there by themselves; elsewhere one page more is mapped
// and the rest cut off.
std::uintptr_t mapAligned(std::size_t length)
{
    std::uintptr_t start = mapOrThrow(length);
    if (start % kHugePage == 0)
        return start;
    ::munmap(reinterpret_cast<void*>(start), length);
    start = mapOrThrow(length + kHugePage);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        ::munmap(reinterpret_cast<void*>(start), aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    return aligned;
}

}  // namespace

void* LargeMemory::allocate(std::size_t bytes)
{
    if (bytes < kThreshold)
        return ::operator new(bytes);
    const std::size_t length = wholeHugePages(bytes);
    void* memory = reinterpret_cast<void*>(mapAligned(length));
    // Only advice: without huge pages the range works as ordinary memory.
    ::madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

void LargeMemory::release(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    if (bytes < kThreshold)
        ::operator delete(memory);
    else
        ::munmap(memory, wholeHugePages(bytes));
}

#else

void* LargeMemory::allocate(std::size_t bytes) { return ::operator new(bytes); }

void LargeMemory::release(void* memory, std::size_t) noexcept { ::operator delete(memory); }

#endif

}  // namespace tarnel
