#!/usr/bin/env bash
# Installs what is missing, builds Zelkor and its tests, and runs every test: once in the normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails;
# then the tests of the folders that run worker threads under ThreadSanitizer (clang), where any
# report fails; then runs each fuzz target (clang, libFuzzer) for a few seconds on its seed corpus.
# Each step's full output goes to build-logs/; what failed is shown here, and a short summary of
# the steps ends the run.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" || exit 1
jobs="${ZELKOR_JOBS:-$(nproc)}"  # ZELKOR_JOBS: fewer jobs on a shared machine
logs="$top/build-logs"
mkdir -p "$logs"
summary=()
failed=0

# step NAME LOG COMMAND...: runs the command with its output in LOG; on failure shows the log's end.
step() {
  local name="$1" log="$2"
  shift 2
  local start=$SECONDS
  if "$@" >"$log" 2>&1; then
    summary+=("ok      $name ($((SECONDS - start)) s)$(result_line "$log")")
  else
    summary+=("FAILED  $name ($((SECONDS - start)) s), see $log")
    echo "---- $name failed; the end of $log:"
    tail -n 60 "$log"
    failed=1
  fi
}
# The line of ctest or of the fuzz run that says how many passed.
result_line() {
  local line
  line="$(grep -E 'tests passed|tests failed' "$1" | tail -n 1)"
  [ -z "$line" ] && line="$(grep -c 'no fault' "$1") fuzz targets without a fault"
  echo ": $line"
}

normal() {
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKOR_WERROR=ON &&
  cmake --build "$top/build" -j "$jobs" &&
  ctest --test-dir "$top/build" --output-on-failure -j "$jobs"
}
sanitized() {
  cmake -S "$top" -B "$top/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DZELKOR_SANITIZE=ON -DZELKOR_BENCH=OFF -DZELKOR_WERROR=ON &&
  cmake --build "$top/build-sanitize" -j "$jobs" &&
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"
}
# ThreadSanitizer's shadow memory leaves room for at most 28 bits of address-space randomisation
# (vm.mmap_rnd_bits): on a host that randomises more, its tests run under setarch -R.
threaded() {
  local unrandomised=()
  [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] && unrandomised=(setarch -R)
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELKOR_SANITIZE_THREADS=ON -DZELKOR_BENCH=OFF -DZELKOR_WERROR=ON &&
  cmake --build "$top/build-tsan" -j "$jobs" &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "${unrandomised[@]}" ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs"
}
fuzzed() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELKOR_FUZZ=ON -DZELKOR_TESTS=OFF -DZELKOR_BENCH=OFF -DZELKOR_WERROR=ON &&
  cmake --build "$top/build-fuzz" -j "$jobs" &&
  "$top/tests/fuzz/run.sh" "$top/build-fuzz" 5
}

step "tests" "$logs/tests.log" normal
step "tests under sanitizers" "$logs/sanitize.log" sanitized
step "thread tests under ThreadSanitizer" "$logs/threads.log" threaded
step "fuzz targets, 5 s each" "$logs/fuzz.log" fuzzed

echo
echo "Summary:"
printf '  %s\n' "${summary[@]}"
exit "$failed"
