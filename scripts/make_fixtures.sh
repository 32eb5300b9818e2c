#!/usr/bin/env bash
# Makes the committed audio fixtures: a 3-second chirp (200 Hz rising by 600 Hz per
# second, so every position has its own pitch) in the seven formats the library
# offers, and a track whose samples tell their position. Needs the ffmpeg CLI
# (scripts/setup.sh fixtures).
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/fixtures
mkdir -p "$out"
signal="aevalsrc=0.5*sin(2*PI*(200*t+300*t*t)):s=44100:d=3"
common=(-hide_banner -loglevel error -y -f lavfi -i "$signal" -ac 1 -map_metadata -1 -fflags +bitexact -flags:a +bitexact)

ffmpeg "${common[@]}" -c:a pcm_s16le "$out/chirp.wav"
ffmpeg "${common[@]}" -c:a libmp3lame -b:a 64k "$out/chirp.mp3"
ffmpeg "${common[@]}" -c:a aac -b:a 64k "$out/chirp.aac"
ffmpeg "${common[@]}" -c:a aac -b:a 64k "$out/chirp.m4a"
ffmpeg "${common[@]}" -c:a libvorbis -q:a 2 "$out/chirp.ogg"
ffmpeg "${common[@]}" -c:a flac "$out/chirp.flac"
ffmpeg "${common[@]}" -c:a libopus -b:a 48k "$out/chirp.opus"

# A 3-second stereo track whose every frame tells its position: left is
# 1 + position / 2^15, right position mod 2^15, both as 16-bit samples.
position="aevalsrc=exprs=(1+floor(n/32768))/32768|mod(n\\,32768)/32768:s=44100:d=3"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$position" -map_metadata -1 -fflags +bitexact -flags:a +bitexact \
  -c:a flac -sample_fmt s16 "$out/position.flac"
ls -l "$out"
