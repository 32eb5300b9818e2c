/*
 * Gathers bytes in the caller's vector and writes them at written_ once a megabyte is pending. The
 * caller must flush at the end, since destruction writes nothing.
 */
#include "io/buffered_file_writer.h"

#include <algorithm>

namespace tarnel {

namespace {

// Room beyond a write's threshold for the frame that crosses it.
constexpr std::size_t kCrossingFrameRoom = 64 * 1024;

}  // namespace

BufferedFileWriter::BufferedFileWriter(File& file, Buffer& pending, std::uint64_t expectedBytes)
    : file_(file), pending_(pending)
{
    pending_.clear();
    pending_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expectedBytes, kFlushThreshold)) +
                     kCrossingFrameRoom);
}

void BufferedFileWriter::write(const std::uint8_t* bytes, std::size_t count)
{
    pending_.insert(pending_.end(), bytes, bytes + count);
    if (pending_.size() >= kFlushThreshold)
        flush();
}

void BufferedFileWriter::flush()
{
    if (pending_.empty())
        return;
    // If writeAt throws, written_ and the pending bytes stay unchanged, because both are updated
    // only afterwards.
    file_.writeAt(written_, pending_.data(), pending_.size());
    written_ += pending_.size();
    pending_.clear();
}

}  // namespace tarnel
