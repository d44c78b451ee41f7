#!/usr/bin/env bash
# Runs every fuzz target of a ZELKOR_FUZZ build dir for a few seconds (all at once), each on a
# scratch copy of its seed corpus, so the repository stays as it is. A crash, a sanitizer
# report, a leak, a slow input or a broken property fails the run; the input that showed it is
# kept in BUILD/fuzz-artifacts. A target still running two minutes after its time is stopped,
# and fails the run: a hang (a lost wake-up, an exit that never comes) fails it in minutes.
# Usage: tests/fuzz/run.sh BUILD [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-5}"
limit=$((seconds + 120))  # the fuzzing time, then the leak check at the exit and the final stats
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

targets=()
for binary in "$build"/tests/fuzz/fuzz_*; do
  target="$(basename "$binary")"
  if [ ! -d "$here/corpus/$target" ]; then
    echo "fuzz: $target has no seed corpus in tests/fuzz/corpus/$target" >&2
    exit 1
  fi
  targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets built in $build" >&2
  exit 1
fi

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/tmp"
  cp -r "$here/corpus/$target" "$work/$target/corpus"
  (cd "$work/$target" && TMPDIR="$work/$target/tmp" timeout -k 10 "$limit" "$build/tests/fuzz/$target" \
     -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" corpus \
     >log 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -eq 0 ]; then
    runs="$(awk '/^stat::number_of_executed_units/ {print $2}' "$work/$target/log")"
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds}s, no fault"
  elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "fuzz: $target FAILED: still running after ${limit}s, stopped or killed:"
    tail -n 40 "$work/$target/log"
    failed=1
  else
    echo "fuzz: $target FAILED (input kept in $artifacts):"
    tail -n 40 "$work/$target/log"
    failed=1
  fi
done
exit "$failed"
