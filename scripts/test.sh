#!/usr/bin/env bash
# Installs what is missing, builds Zelkor and its tests, and runs every test: once in the normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails;
# then runs each fuzz target (clang, libFuzzer) for a few seconds on its seed corpus.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
jobs="$(nproc)"

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

cmake -S "$top" -B "$top/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZELKOR_SANITIZE=ON -DZELKOR_BENCH=OFF >/dev/null
cmake --build "$top/build-sanitize"
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELKOR_FUZZ=ON -DZELKOR_TESTS=OFF -DZELKOR_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz"
"$top/tests/fuzz/run.sh" "$top/build-fuzz" 5
