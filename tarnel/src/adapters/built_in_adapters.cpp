/*
 * Hands the registry ownership of one new adapter for each of the ids 18, 16 and 17.
 */
#include "adapters/built_in_adapters.h"

#include "adapters/big_int_adapter.h"
#include "adapters/date_time_adapter.h"
#include "adapters/date_time_with_timezone_adapter.h"

namespace tarnel {

void registerBuiltInAdapters(TypeRegistryImpl& registry)
{
    registry.registerAdapter(18, std::make_unique<DateTimeWithTimezoneAdapter>());
    registry.registerAdapter(16, std::make_unique<DateTimeAdapter>());
    registry.registerAdapter(17, std::make_unique<BigIntAdapter>());
}

}  // namespace tarnel
