#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace orvanta::test {

// The committed audio fixtures (scripts/make_fixtures.sh): the same signal in
// every format the library offers.
inline constexpr std::array<std::string_view, 7> kAudioFormats{"mp3", "wav", "aac", "m4a", "ogg", "flac", "opus"};

inline std::filesystem::path fixturePath(std::string_view name)
{
    return std::filesystem::path(ORVANTA_FIXTURES_DIR) / name;
}

}  // namespace orvanta::test
