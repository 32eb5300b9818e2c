/*
 * Reads a whole file into a heap buffer that the returned image owns; bytes_ spans only the count
 * readAt returned, not the size asked for.
 */
#include "tarnel/file_system.h"

namespace tarnel {

namespace {

class BufferedImage : public FileImage {
public:
    explicit BufferedImage(File& file)
    {
        const std::uint64_t size = file.size();
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        bytes_ = {buffer_.get(), file.readAt(0, buffer_.get(), size)};
    }

private:
    std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace

std::unique_ptr<FileImage> File::readWhole() { return std::make_unique<BufferedImage>(*this); }

}  // namespace tarnel
