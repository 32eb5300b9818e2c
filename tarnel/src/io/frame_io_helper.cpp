#include "io/frame_io_helper.h"

#include "io/frame_helper.h"

#include <memory>

namespace tarnel {

std::int64_t FrameIoHelper::framesFromFile(File& file, Keystore& keystore, const TypeRegistryImpl& registry)
{
    const std::uint64_t size = file.size();
    auto image = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const std::size_t read = file.readAt(0, image.get(), size);
    return FrameHelper::framesFromBytes({image.get(), read}, keystore, registry);
}

}  // namespace tarnel
