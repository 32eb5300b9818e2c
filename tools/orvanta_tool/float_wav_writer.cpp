/*
 * Streams float samples into a WAV file whose sizes are known only at the end. The constructor
 * writes a header for zero frames to hold its place, write appends samples and counts frames, and
 * finish returns to the start to write the header again with the real sizes. finish must come
 * last; without it the header still tells of an empty file.
 */
#include "float_wav_writer.h"

#include <bit>
#include <limits>
#include <stdexcept>
#include <string>

namespace orvanta::tool {
namespace {

static_assert(std::endian::native == std::endian::little, "WAV data is written as it lies in memory");

constexpr std::uint16_t kIeeeFloat = 3;
// RIFF header, an 18-byte fmt chunk, a fact chunk and the data chunk's header.
constexpr std::uint32_t kHeaderBytes = 12 + 26 + 12 + 8;

template <typename T>
void put(std::ofstream& file, T value)
{
    file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

FloatWavWriter::FloatWavWriter(const std::filesystem::path& path, const AudioFormat& format)
    : path_(path), format_(format), file_(path, std::ios::binary | std::ios::trunc)
{
    if (!file_)
        throw std::runtime_error("cannot create " + path.string());
    writeHeader();
}

void FloatWavWriter::write(const float* frames, int count)
{
    const std::uint64_t frameBytes = 4ull * static_cast<std::uint64_t>(format_.channels);
    // The size fields have 32 bits. Stereo frames take 8 bytes, so (4294967295 - 58) / 8 allows
    // 536870904 of them. The sum is done in 64 bits and before writing, so a refused block adds
    // nothing.
    if ((frames_ + static_cast<std::uint64_t>(count)) * frameBytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes)
        throw std::runtime_error("too long for a WAV file: " + path_.string());
    file_.write(reinterpret_cast<const char*>(frames), static_cast<std::streamsize>(count * frameBytes));
    frames_ += static_cast<std::uint64_t>(count);
}

void FloatWavWriter::finish()
{
    file_.seekp(0);
    writeHeader();
    file_.close();
    // Stream errors stay set, so this one test also catches an earlier failed write.
    if (!file_)
        throw std::runtime_error("cannot write " + path_.string());
}

void FloatWavWriter::writeHeader()
{
    const auto channels = static_cast<std::uint16_t>(format_.channels);
    const auto blockAlign = static_cast<std::uint16_t>(4 * channels);
    const auto dataBytes = static_cast<std::uint32_t>(frames_ * blockAlign);
    file_.write("RIFF", 4);
    // The RIFF size leaves out its first 8 bytes: 50 for an empty file.
    put<std::uint32_t>(file_, kHeaderBytes - 8 + dataBytes);
    file_.write("WAVEfmt ", 8);
    put<std::uint32_t>(file_, 18);
    put<std::uint16_t>(file_, kIeeeFloat);
    put<std::uint16_t>(file_, channels);
    put<std::uint32_t>(file_, static_cast<std::uint32_t>(format_.sampleRate));
    put<std::uint32_t>(file_, static_cast<std::uint32_t>(format_.sampleRate) * blockAlign);
    put<std::uint16_t>(file_, blockAlign);
    put<std::uint16_t>(file_, 32);
    // Length of the fmt extension: none follows.
    put<std::uint16_t>(file_, 0);
    file_.write("fact", 4);
    put<std::uint32_t>(file_, 4);
    put<std::uint32_t>(file_, static_cast<std::uint32_t>(frames_));
    file_.write("data", 4);
    put<std::uint32_t>(file_, dataBytes);
}

}  // namespace orvanta::tool
