/*
 * Maps type ids to adapters for reading and value kinds to adapters for writing. The list owns the
 * adapters in registration order, and the table indexed by id points at the same objects.
 */
#include "registry/type_registry_impl.h"

#include "tarnel/tarnel_error.h"

#include <string>

namespace tarnel {

namespace {

// A date-time without zone is still a date-time; no other kind has a wider kind.
bool belongsTo(ValueKind valueKind, ValueKind adapterKind)
{
    return valueKind == adapterKind ||
           (valueKind == ValueKind::dateTimeWithoutZone && adapterKind == ValueKind::dateTime);
}

}  // namespace

void TypeRegistryImpl::registerAdapter(std::uint8_t typeId, std::unique_ptr<TypeAdapter> adapter)
{
    if (typeId < kFirstAdapterTypeId)
        throw TarnelError("TypeId " + std::to_string(typeId) + " is reserved for built-in types.");
    if (byTypeId_[typeId] != nullptr)
        throw TarnelError("There is already a TypeAdapter for typeId " + std::to_string(typeId) + ".");
    // The raw pointer stays valid when the vector grows, since only the owning unique_ptr moves.
    byTypeId_[typeId] = adapter.get();
    adapters_.push_back(ResolvedAdapter{std::move(adapter), typeId});
}

const TypeAdapter* TypeRegistryImpl::findAdapterForTypeId(std::uint8_t typeId) const { return byTypeId_[typeId]; }

// The result points into adapters_, so a later registration may invalidate it.
const ResolvedAdapter* TypeRegistryImpl::findAdapterForValue(const Value& value) const
{
    // Exact kinds go first: with adapters for dateTime and then dateTimeWithoutZone, a value
    // without zone skips the first and gets the second.
    for (const auto& resolved : adapters_) {
        if (resolved.adapter->valueKind() == value.kind())
            return &resolved;
    }
    for (const auto& resolved : adapters_) {
        if (belongsTo(value.kind(), resolved.adapter->valueKind()))
            return &resolved;
    }
    return nullptr;
}

}  // namespace tarnel
