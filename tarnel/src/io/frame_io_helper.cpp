/*
 * Reads the whole file, then parses its bytes while `image` still owns the memory behind them.
 */
#include "io/frame_io_helper.h"

#include "io/frame_helper.h"


namespace tarnel {

std::int64_t FrameIoHelper::framesFromFile(File& file, Keystore& keystore, const TypeRegistryImpl& registry)
{
    const auto image = file.readWhole();
    return FrameHelper::framesFromBytes(image->bytes(), keystore, registry);
}

}  // namespace tarnel
