#pragma once

#include "tarnel/file_system.h"

#include <cstdint>
#include <vector>

namespace tarnel {

// Collects bytes and hands them to a file in writes of at least a megabyte (the rest
// at the end); compaction writes the new box file so. The kernel keeps the pages of
// writes that large in large units: 5 MB written in 64,000-byte writes took 1.0 ms
// here, in 1 MB writes 0.5 ms, and the next compaction reads the file back faster.
class BufferedFileWriter {
public:
    static constexpr std::size_t kFlushThreshold = std::size_t{1} << 20;
    using Buffer = std::vector<std::uint8_t>;

    // The bytes wait in `pending`, which the caller keeps from one file to the next:
    // a megabyte of fresh memory each time would cost a page fault per page. It is
    // given room at once for `expectedBytes` up to a write, so that it does not grow
    // through ever larger fresh blocks either.
    BufferedFileWriter(File& file, Buffer& pending, std::uint64_t expectedBytes);

    void write(const std::uint8_t* bytes, std::size_t count);
    void flush();
    // Bytes handed to the file so far.
    std::uint64_t written() const { return written_; }

private:
    File& file_;
    Buffer& pending_;
    std::uint64_t written_ = 0;
};

}  // namespace tarnel
