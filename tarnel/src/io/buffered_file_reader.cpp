/*
 * Serves a file's bytes in order from one buffer: loadBytes moves the unread rest to the front and
 * refills behind it, while take and skip advance position_. A pointer from take holds only until
 * the next loadBytes or skip, which may move or replace the bytes.
 */
#include "io/buffered_file_reader.h"

#include <algorithm>
#include <cstring>

namespace tarnel {

BufferedFileReader::BufferedFileReader(File& file, std::uint64_t position, std::size_t bufferSize)
    : file_(file), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize)), size_(bufferSize),
      filePosition_(position)
{
}

std::size_t BufferedFileReader::loadBytes(std::size_t count)
{
    if (remaining() >= count)
        return remaining();
    const std::size_t unread = remaining();
    // Only a request larger than the whole buffer reallocates: with 64000 bytes, asking for 70000
    // makes the size 70000 from then on.
    if (size_ < count) {
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(count);
        std::memcpy(grown.get(), buffer_.get() + position_, unread);
        buffer_ = std::move(grown);
        size_ = count;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + position_, unread);
    }
    position_ = 0;
    fill_ = unread;
    // Fills the whole buffer, not just count bytes, so later small requests need no read; a read
    // of zero bytes ends it early.
    while (fill_ < size_) {
        const std::size_t read = file_.readAt(filePosition_, buffer_.get() + fill_, size_ - fill_);
        if (read == 0)
            break;
        fill_ += read;
        filePosition_ += read;
    }
    return remaining();
}

const std::uint8_t* BufferedFileReader::take(std::size_t count)
{
    const std::uint8_t* at = buffer_.get() + position_;
    position_ += count;
    return at;
}

bool BufferedFileReader::skip(std::size_t count)
{
    while (count > 0) {
        if (remaining() == 0 && loadBytes(1) == 0)
            return false;
        const std::size_t step = std::min(count, remaining());
        position_ += step;
        count -= step;
    }
    return true;
}

}  // namespace tarnel
