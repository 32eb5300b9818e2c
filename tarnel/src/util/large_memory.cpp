#include "util/large_memory.h"

#include <cstdint>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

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

// Released ranges kept for the next requests of their size, up to kKeptBytes: a box
// that is opened again, or the next box opened, asks for the same arrays, and a range
// the kernel hands out anew is faulted in and zeroed again.
class KeptRanges {
public:
    // Never destroyed: an index held by a static object may release its memory after
    // the statics made before it are gone.
    static KeptRanges& instance()
    {
        static KeptRanges* const kept = new KeptRanges;
        return *kept;
    }

    void* take(std::size_t length)
    {
        const std::lock_guard lock(mutex_);
        for (auto range = ranges_.rbegin(); range != ranges_.rend(); ++range) {
            if (range->length == length) {
                void* memory = range->memory;
                ranges_.erase(std::next(range).base());
                keptBytes_ -= length;
                return memory;
            }
        }
        return nullptr;
    }

    // False when the range does not fit: the caller unmaps it.
    bool keep(void* memory, std::size_t length)
    {
        const std::lock_guard lock(mutex_);
        if (keptBytes_ + length > kKeptBytes)
            return false;
        ranges_.push_back({memory, length});
        keptBytes_ += length;
        // Kept, not held: under memory pressure the kernel may take the pages back.
        ::madvise(memory, length, MADV_FREE);
        return true;
    }

private:
    static constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
    struct Range {
        void* memory;
        std::size_t length;
    };
    std::mutex mutex_;
    std::vector<Range> ranges_;
    std::size_t keptBytes_ = 0;
};

}  // namespace

void* LargeMemory::allocate(std::size_t bytes)
{
    if (bytes < kThreshold)
        return ::operator new(bytes);
    const std::size_t length = wholeHugePages(bytes);
    if (void* kept = KeptRanges::instance().take(length))
        return kept;
    // A huge page needs a 2 MB-aligned range: map one page more and cut off the rest.
    void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Only advice: without huge pages the range works as ordinary memory.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void LargeMemory::release(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    if (bytes < kThreshold)
        ::operator delete(memory);
    else if (const std::size_t length = wholeHugePages(bytes); !KeptRanges::instance().keep(memory, length))
        ::munmap(memory, length);
}

#else

void* LargeMemory::allocate(std::size_t bytes) { return ::operator new(bytes); }

void LargeMemory::release(void* memory, std::size_t) noexcept { ::operator delete(memory); }

#endif

}  // namespace tarnel
