#pragma once

#include "registry/type_adapter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnel {

// Adapters for type ids beyond the built-in ones, in registration order.
class TypeRegistryImpl {
public:
    // Type ids below this one belong to the built-in kinds.
    static constexpr std::uint8_t kFirstAdapterTypeId = 13;

    // Throws TarnelError for a built-in type id or one that is already taken.
    void registerAdapter(std::uint8_t typeId, std::unique_ptr<TypeAdapter> adapter);
    const TypeAdapter* findAdapterForTypeId(std::uint8_t typeId) const;
    // The first adapter whose kind is exactly the value's; failing that, the first
    // whose kind the value belongs to; else none.
    const ResolvedAdapter* findAdapterForValue(const Value& value) const;

private:
    std::vector<ResolvedAdapter> adapters_;
    std::array<const TypeAdapter*, 256> byTypeId_{};
};

}  // namespace tarnel
