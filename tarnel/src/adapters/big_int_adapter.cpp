/*
 * Converts a big integer between its value and its length-prefixed text, with the same digit check
 * guarding both directions, so malformed text neither enters memory nor reaches a file.
 */
#include "adapters/big_int_adapter.h"

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "tarnel/decode_errors.h"
#include "tarnel/tarnel_error.h"

#include <algorithm>

namespace tarnel {

namespace {

// A lone "-" and an empty text fail, while "-0" and "007" pass and keep their spelling.
bool isDecimal(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Value BigIntAdapter::read(BinaryReaderImpl& reader) const
{
    std::string decimal = reader.readString(reader.readByte());
    if (!isDecimal(decimal))
        throw FormatError("Invalid BigInt text: \"" + decimal + "\".");
    return BigInt{std::move(decimal)};
}

void BigIntAdapter::write(BinaryWriterImpl& writer, const Value& value) const
{
    const std::string& decimal = value.get<BigInt>()->decimal;
    // The count must fit in one byte and the sign uses one character, so a negative number has at
    // most 254 digits. Checking first means a refused value adds nothing to the writer.
    if (!isDecimal(decimal) || decimal.size() > 255)
        throw TarnelError("Cannot write a BigInt that is not a decimal integer of at most 255 characters.");
    writer.writeByte(static_cast<std::uint8_t>(decimal.size()));
    writer.writeString(decimal, false);
}

}  // namespace tarnel
