#pragma once

#include "box/keystore.h"
#include "registry/type_registry_impl.h"

#include <cstdint>
#include <span>

namespace tarnel {

class FrameHelper {
public:
    // Parses a box file image into the keystore, as if every frame were inserted in
    // file order. Returns -1 when every byte was consumed, else the offset at which
    // the first unusable frame begins (nothing from there on is used). A usable
    // frame that cannot be decoded throws.
    static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                        const TypeRegistryImpl& registry);
};

}  // namespace tarnel
