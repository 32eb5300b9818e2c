#!/usr/bin/env bash
# Installs the Debian 12 packages orvanta needs. Idempotent: when everything is
# present it installs nothing and does not touch the package index.
#   scripts/setup.sh            build, test and run dependencies (with the D-Bus daemon
#                               and the desktop-entry and metainfo validators the tests use)
#   scripts/setup.sh fixtures   also the ffmpeg CLI (to regenerate audio fixtures)
#   scripts/setup.sh display    also Xvfb and tools for the start-up test, screenshots and UI benchmarks
#   scripts/setup.sh fuzz       also clang 14 with its libFuzzer runtime
#   scripts/setup.sh bench      also the peers the benchmarks measure against (never linked into the player:
#                               LevelDB, the mpv player), a window manager and xdotool to show and minimise
#                               windows, and perf to profile
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config make
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsdl2-dev
  librubberband-dev
  libsqlite3-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  dbus-daemon desktop-file-utils appstream
)

for extra in "$@"; do
  case "$extra" in
    fixtures) packages+=(ffmpeg) ;;
    display)  packages+=(xvfb xdotool imagemagick x11-utils libx11-dev) ;;
    fuzz)     packages+=(clang-14 libclang-rt-14-dev) ;;
    bench)    packages+=(libleveldb-dev mpv twm xfonts-base xfonts-75dpi xdotool x11-utils linux-perf) ;;
    *) echo "setup.sh: unknown extra '$extra' (fixtures, display, fuzz, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
