#!/usr/bin/env bash
# Renders the user interface into PNG files under build/screenshots/, headless: the
# player page at 1280x800 and 900x800 with three filled slots, a loop on, a few
# sections and the tempo trainer running (also as the whole scrolled page, at first
# start and with an error), the tools page, the menu, an alert, the practice log with
# a month of practice (1280 and 900 wide, and empty) and the slot panels. It runs on
# temporary storage with an audio component that plays nothing.
#   scripts/screenshots.sh [build-dir]     (default: build/asan)
# The renderer lives with the UI tests; a build tree configured without tests gets
# them switched on first.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/asan}
cd "$repo"
if ! grep -q '^ORVANTA_TESTS:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -DORVANTA_TESTS=ON >/dev/null
fi
cmake --build "$build" --target ui_screenshots -j "${JOBS:-2}"
source scripts/test_env.sh
"$build/bin/ui_screenshots" build/screenshots 2> >(grep -v 'does not support' >&2)
