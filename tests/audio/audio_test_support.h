#pragma once

#include "platform/audio/audio_decoder.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace orvanta::test {

// The committed chirp in the format with that extension, as a path and as the
// text the audio component takes.
std::filesystem::path chirpPath(std::string_view extension);
QString chirp(std::string_view extension);

// Frames [from, to) of a mono signal, and a signal with more appended.
std::vector<float> slice(const std::vector<float>& samples, std::int64_t from, std::int64_t to);
void append(std::vector<float>& samples, const std::vector<float>& more);

// Everything the decoder delivers from the start, interleaved.
std::vector<float> decodeAll(const std::filesystem::path& path);

// Energy of (actual - expected) relative to the energy of expected, in dB.
// Equal signals give minus infinity.
double errorDb(std::span<const float> actual, std::span<const float> expected);

// orvanta-tool render with the arguments: its exit status; it writes nothing to its
// error stream (checked).
int renderWithTool(const QStringList& arguments);

// Formats whose decoders give the same samples however far ahead decoding
// started; the others differ by codec-level rounding after a re-decode.
bool decodesBitExact(std::string_view extension);

// The loudest error these formats may show against a decode from the start.
inline constexpr double kCodecErrorLimitDb = -60.0;

}  // namespace orvanta::test
