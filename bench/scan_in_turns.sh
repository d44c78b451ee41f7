#!/usr/bin/env bash
# Two builds of the drive scan in turns over the same tree, for a change whose gain may be
# smaller than a shared host's noise (a tenth, from one minute to the next): a block of scans by
# one build, then a block by the other, round after round, so that both meet the same load; then
# the median and the lowest of each build's scans, and of its program thread's processor time.
#
#   bench/scan_in_turns.sh BEFORE AFTER [ROUNDS [SCANS]] [-- scan_bench options]
#
# BEFORE and AFTER are build directories holding bench/scan_bench (a release build, with
# -fno-omit-frame-pointer when it is to be profiled too). ROUNDS (default 4) blocks of SCANS
# (default 6) scans each. The options after -- pick the tree, as for scan_bench, by default the
# tree of 100,000 directories and 1,000,000 files with --max-dirs 1000000.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
before=$1 after=$2
shift 2
rounds=4 scans=6
if [ $# -gt 0 ] && [ "$1" != "--" ]; then rounds=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then scans=$1; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--dirs 100000 --files 1000000 --max-dirs 1000000)
for build in "$before" "$after"; do
  [ -x "$build/bench/scan_bench" ] || { echo "no $build/bench/scan_bench" >&2; exit 2; }
done

times=$(mktemp)
trap 'rm -f "$times"' EXIT
# One scan by each first, not counted: the tree and both programs in the cache.
for build in "$before" "$after"; do "$build/bench/scan_bench" "${options[@]}" --profile scan --runs 1 > /dev/null; done
for ((round = 1; round <= rounds; ++round)); do
  for side in before after; do
    build=$before
    [ $side = after ] && build=$after
    # "scan  0.894 s (processor 0.870 s on the program's thread, ..."
    "$build/bench/scan_bench" "${options[@]}" --profile scan --runs "$scans" |
      awk -v side=$side '$1 == "scan" { print side, $2, $5 }' >> "$times"
  done
  echo "round $round of $rounds, load $(cut -d' ' -f1 /proc/loadavg)" >&2
done

python3 - "$times" "$before" "$after" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
names = {"before": sys.argv[2], "after": sys.argv[3]}
median = {}
for side in ("before", "after"):
    wall = [float(r[1]) for r in rows if r[0] == side]
    thread = [float(r[2]) for r in rows if r[0] == side]
    if not wall:
        sys.exit(f"no scan finished by {names[side]}")
    median[side] = statistics.median(wall)
    print(f"{side:6} {len(wall):3} scans  median {median[side]:.3f} s (lowest {min(wall):.3f}), "
          f"program's thread {statistics.median(thread):.3f} s (lowest {min(thread):.3f})  {names[side]}")
print(f"after/before  {median['after'] / median['before']:.3f} of the median scan")
PY
