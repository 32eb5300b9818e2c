#include "adapters/date_time_adapter.h"

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "binary/numbers.h"

namespace tarnel {

Value DateTimeAdapter::read(BinaryReaderImpl& reader) const
{
    return DateTimeWithoutZone{reader.readInt() * 1000};
}

void DateTimeAdapter::write(BinaryWriterImpl& writer, const Value& value) const
{
    writer.writeInt(floorMilliseconds(value.get<DateTimeWithoutZone>()->microsecondsSinceEpoch));
}

}  // namespace tarnel
