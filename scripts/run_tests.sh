#!/usr/bin/env bash
# Runs every test of a configured build directory through CTest.
set -euo pipefail
build=$1
jobs=${2:-2}
source "$(dirname "$0")/test_env.sh"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
