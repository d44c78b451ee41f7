#!/usr/bin/env bash
# Installs what is missing, builds Zelkor and runs it with the given machine options. The build
# says nothing when it succeeds; when it fails its output is shown.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" >&2
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$top/build" --target zelkor; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec "$top/build/src/zelkor" "$@"
