#include "io/buffered_file_writer.h"

namespace tarnel {

BufferedFileWriter::BufferedFileWriter(File& file) : file_(file) {}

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
    file_.writeAt(written_, pending_.data(), pending_.size());
    written_ += pending_.size();
    pending_.clear();
}

}  // namespace tarnel
