#pragma once

#include "registry/type_registry_impl.h"

namespace tarnel {

// Registers, in this order, the date-time with zone (18), the date-time without zone
// (16) and the big integer (17) adapters.
void registerBuiltInAdapters(TypeRegistryImpl& registry);

}  // namespace tarnel
