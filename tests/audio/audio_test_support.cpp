/*
 * Gives the audio tests their input files, decoded samples and a measure of how far two signals
 * differ. decodeAll turns a file into one interleaved vector, which slice and append cut and
 * extend and errorDb compares. renderWithTool runs the render command in-process, so its output
 * file can be decoded the same way.
 */
#include "audio_test_support.h"

#include "fixtures.h"

#include "tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace orvanta::test {

std::filesystem::path chirpPath(std::string_view extension)
{
    return fixturePath("chirp." + std::string(extension));
}

QString chirp(std::string_view extension)
{
    return QString::fromStdString(chirpPath(extension).string());
}

std::vector<float> slice(const std::vector<float>& samples, std::int64_t from, std::int64_t to)
{
    // There is no bounds check: 0 <= from <= to <= samples.size() must hold.
    return {samples.begin() + from, samples.begin() + to};
}

void append(std::vector<float>& samples, const std::vector<float>& more)
{
    samples.insert(samples.end(), more.begin(), more.end());
}

std::vector<float> decodeAll(const std::filesystem::path& path)
{
    AudioDecoder decoder(path);
    const auto channels = static_cast<std::size_t>(decoder.format().channels);
    std::vector<float> samples;
    std::vector<float> chunk(4096 * channels);
    // A read of 0 frames ends the loop. Just the first got * channels values are taken, since the
    // rest of chunk may still hold the previous read.
    while (const int got = decoder.read(chunk.data(), 4096))
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * channels));
    return samples;
}

double errorDb(std::span<const float> actual, std::span<const float> expected)
{
    if (actual.size() != expected.size())
        throw std::invalid_argument("signals of different lengths");
    double error = 0;
    double signal = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double difference = static_cast<double>(actual[i]) - expected[i];
        error += difference * difference;
        signal += static_cast<double>(expected[i]) * expected[i];
    }
    if (error == 0)
        return -std::numeric_limits<double>::infinity();
    // The floor keeps the division defined when expected is silent. An error energy of one
    // millionth of the signal's gives 10 * log10(1e-6) = -60 dB.
    return 10 * std::log10(error / std::max(signal, std::numeric_limits<double>::min()));
}

bool decodesBitExact(std::string_view extension)
{
    return extension == "wav" || extension == "flac" || extension == "ogg" || extension == "mp3";
}

int renderWithTool(const QStringList& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = tool::runTool(QStringList{"render"} + arguments, out, err);
    EXPECT_EQ(err.str(), "");
    return status;
}

}  // namespace orvanta::test
