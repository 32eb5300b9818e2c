#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace tarnel {

// Memory for the store's large tables and blocks (an open of a box with tens of
// thousands of keys fills some twenty megabytes at once). It comes in whole 2 MB
// pages advised for the kernel's huge pages: every 4 KB page touched for the first
// time costs a page fault, and on a virtual machine whose page tables the host keeps
// (measured here: ~9 µs a fault, 22 ms for 10 MB) those faults outweighed the work
// done in the memory; a huge page needs one fault for 512 small ones. Smaller
// requests, and systems without huge pages, get ordinary memory. Released memory
// goes back to the kernel at once: the player opens each box once, and ranges kept
// for another open would stay resident (some ten megabytes after a large box's open).
class LargeMemory {
public:
    // Requests from this size on are large.
    static constexpr std::size_t kThreshold = std::size_t{1} << 20;

    // Memory for `bytes` bytes (any size), aligned for any type; throws std::bad_alloc.
    static void* allocate(std::size_t bytes);
    // Returns memory from allocate() with the size it was asked for.
    static void release(void* memory, std::size_t bytes) noexcept;
};

// An allocator for containers that may grow large: their big arrays come from LargeMemory.
template <typename T> struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(LargeMemory::allocate(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { LargeMemory::release(memory, count * sizeof(T)); }
    // Elements made without a value are left as their type leaves them (no zeroing of
    // arrays that are written before they are read); any other construction as usual.
    template <typename U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace tarnel
