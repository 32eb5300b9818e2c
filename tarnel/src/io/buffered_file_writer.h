#pragma once

#include "tarnel/file_system.h"

#include <cstdint>
#include <vector>

namespace tarnel {

// Collects bytes and hands them to a file in writes of at least 64000 bytes (the
// rest at the end); compaction writes the new box file so.
class BufferedFileWriter {
public:
    static constexpr std::size_t kFlushThreshold = 64000;

    explicit BufferedFileWriter(File& file);

    void write(const std::uint8_t* bytes, std::size_t count);
    void flush();
    // Bytes handed to the file so far.
    std::uint64_t written() const { return written_; }

private:
    File& file_;
    std::vector<std::uint8_t> pending_;
    std::uint64_t written_ = 0;
};

}  // namespace tarnel
