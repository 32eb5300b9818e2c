#include "adapters/date_time_with_timezone_adapter.h"

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "binary/numbers.h"

namespace tarnel {

Value DateTimeWithTimezoneAdapter::read(BinaryReaderImpl& reader) const
{
    const std::int64_t milliseconds = reader.readInt();
    const bool isUtc = reader.readBool();
    return DateTime{microsecondsFromMilliseconds(milliseconds), isUtc};
}

void DateTimeWithTimezoneAdapter::write(BinaryWriterImpl& writer, const Value& value) const
{
    // A date-time without zone written here (no adapter of its own) counts as local time.
    const auto* dateTime = value.get<DateTime>();
    const std::int64_t microseconds =
        dateTime ? dateTime->microsecondsSinceEpoch : value.get<DateTimeWithoutZone>()->microsecondsSinceEpoch;
    writer.writeInt(storedMilliseconds(microseconds));
    writer.writeBool(dateTime && dateTime->isUtc);
}

}  // namespace tarnel
