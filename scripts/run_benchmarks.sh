#!/usr/bin/env bash
# Runs every benchmark program of a Release build and prints their figures.
set -uo pipefail
build=$1
source "$(dirname "$0")/test_env.sh"
status=0
for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
exit $status
