#pragma once

#include "tarnel/file_system.h"

#include <cstdint>
#include <memory>

namespace tarnel {

// Streams a file forward through one buffer (compaction reads the old box file so).
class BufferedFileReader {
public:
    static constexpr std::size_t kDefaultBufferSize = 64000;

    BufferedFileReader(File& file, std::uint64_t position = 0, std::size_t bufferSize = kDefaultBufferSize);

    // The file position of the next unread byte.
    std::uint64_t offset() const { return filePosition_ - remaining(); }
    std::size_t remaining() const { return fill_ - position_; }

    // Makes at least `count` unread bytes available if the file has them; returns
    // how many unread bytes there are now.
    std::size_t loadBytes(std::size_t count);
    // The next `count` unread bytes (they must have been loaded), consumed.
    const std::uint8_t* take(std::size_t count);
    // Skips `count` bytes, loading them first; false when the file ends before.
    bool skip(std::size_t count);

private:
    File& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t size_;
    std::size_t fill_ = 0;
    std::size_t position_ = 0;
    std::uint64_t filePosition_;
};

}  // namespace tarnel
