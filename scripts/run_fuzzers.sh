#!/usr/bin/env bash
# Runs every fuzz target of a configured fuzz build for a number of seconds each, two at
# a time, and prints executions and crashes per target.
#   scripts/run_fuzzers.sh <build dir> [seconds] [target ...]
# Inputs that add coverage collect in <build dir>/fuzz-runs/<target>/corpus (later runs
# go on from there); crashes, leaks and timeouts land beside it as artifacts. Exits 1
# when any target found one.
set -euo pipefail
build=$1
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
repo=$(cd "$(dirname "$0")/.." && pwd)
all_targets=(box_file value_decoder csv loop_import dravik_db)
targets=("${@:-${all_targets[@]}}")

source "$repo/scripts/test_env.sh"
# The exchange targets write files for every input; memory-backed ones keep that fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

runs="$build/fuzz-runs"

run_target() {
  local target=$1
  local binary="$build/bin/${target}_fuzzer"
  local dir="$runs/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$dir/artifacts/")
  [ -f "$repo/fuzz/$target.dict" ] && options+=(-dict="$repo/fuzz/$target.dict")
  [ -f "$repo/fuzz/$target.options" ] && read -r -a extra < "$repo/fuzz/$target.options" && options+=("${extra[@]}")
  "$binary" "${options[@]}" "$dir/corpus" "$repo/fuzz/corpus/$target" > "$dir/log" 2>&1 || true
}

for target in "${targets[@]}"; do
  if [ ! -x "$build/bin/${target}_fuzzer" ]; then
    echo "run_fuzzers: $build/bin/${target}_fuzzer is missing (build the target orvanta_fuzzers)" >&2
    exit 2
  fi
done

mkdir -p "$runs"
started="$runs/.started"
touch "$started"
echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, two at a time"
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run_target "${targets[i]}" &
  if ((i + 1 < ${#targets[@]})); then
    run_target "${targets[i + 1]}" &
  fi
  wait
done

found=0
printf '%-15s %12s %8s  %s\n' target executions crashes artifacts
for target in "${targets[@]}"; do
  dir="$runs/$target"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  artifacts=$(find "$dir/artifacts" -type f -newer "$started" 2>/dev/null | sort || true)
  crashes=$(grep -c . <<< "$artifacts" || true)
  [ "$crashes" -gt 0 ] && found=1
  printf '%-15s %12s %8s  %s\n' "$target" "${executions:-?}" "$crashes" "$(tr '\n' ' ' <<< "$artifacts")"
done
exit "$found"
