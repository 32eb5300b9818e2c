// One value's bytes (type id and payload) as a frame of a box file carries them.
#include "binary/binary_reader_impl.h"
#include "box_fuzz_support.h"
#include "fuzz_check.h"
#include "tarnel/decode_errors.h"
#include "tarnel/tarnel_error.h"

#include <optional>
#include <span>

namespace tarnel::fuzz {
namespace {

// Runs one pass of the reader over the bytes; the position it ended at, or none when
// the bytes are not a decodable value.
template <typename Pass> std::optional<std::size_t> endOf(std::span<const std::uint8_t> bytes, Pass pass)
{
    BinaryReaderImpl reader(bytes, builtInRegistry());
    try {
        pass(reader);
        return reader.position();
    } catch (const TarnelError&) {
    } catch (const RangeError&) {
    } catch (const FormatError&) {
    }
    return std::nullopt;
}

}  // namespace
}  // namespace tarnel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnel;
    using namespace tarnel::fuzz;
    const std::span<const std::uint8_t> bytes(data, size);

    std::optional<Value> value;
    const auto readEnd = endOf(bytes, [&](BinaryReaderImpl& reader) { value = reader.read(); });
    // Opening a box skips superseded values instead of building them: skipping must
    // fail exactly where reading fails, and stop where reading stops.
    const auto skipEnd = endOf(bytes, [](BinaryReaderImpl& reader) { reader.skipValue(); });
    FUZZ_CHECK(readEnd == skipEnd);
    if (!readEnd)
        return 0;

    (void)value->toString();
    // What was read can be written, and writing it again after reading it back gives
    // the same bytes.
    const std::vector<std::uint8_t> written = encoded(*value);
    std::optional<Value> reread;
    const auto rereadEnd = endOf(written, [&](BinaryReaderImpl& reader) { reread = reader.read(); });
    FUZZ_CHECK(rereadEnd == written.size());
    FUZZ_CHECK(encoded(*reread) == written);
    return 0;
}
