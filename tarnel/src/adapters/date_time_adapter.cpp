/*
 * Converts between the microseconds held in memory and the milliseconds in the file.
 */
#include "adapters/date_time_adapter.h"

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "binary/numbers.h"

namespace tarnel {

Value DateTimeAdapter::read(BinaryReaderImpl& reader) const
{
    return DateTimeWithoutZone{microsecondsFromMilliseconds(reader.readInt())};
}

void DateTimeAdapter::write(BinaryWriterImpl& writer, const Value& value) const
{
    // The value must hold a DateTimeWithoutZone, since get returns nullptr for other kinds.
    writer.writeInt(storedMilliseconds(value.get<DateTimeWithoutZone>()->microsecondsSinceEpoch));
}

}  // namespace tarnel
