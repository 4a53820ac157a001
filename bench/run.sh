#!/usr/bin/env bash
# Runs every benchmark: each bench/<name>/bench.sh, given the build folder.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*/bench.sh; do
  [ -x "$script" ] || continue
  echo "=== $(basename "$(dirname "$script")")"
  "$script" "$build" || status=1
done
exit $status
