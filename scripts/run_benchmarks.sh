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
# Benchmarks that drive the built program from outside, with the Release build as their argument.
for script in "$(dirname "$0")"/../bench/*.sh; do
  echo "== $(basename "$script" .sh)"
  "$script" "$build" || status=1
done
exit $status
