#pragma once

#include "box/keystore.h"
#include "registry/type_registry_impl.h"
#include "tarnel/file_system.h"

#include <cstdint>

namespace tarnel {

class FrameIoHelper {
public:
    // Reads the whole box file in one piece and parses it into the keystore; the
    // result is that of FrameHelper::framesFromBytes.
    static std::int64_t framesFromFile(File& file, Keystore& keystore, const TypeRegistryImpl& registry);
};

}  // namespace tarnel
