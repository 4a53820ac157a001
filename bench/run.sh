#!/usr/bin/env bash
# Runs every benchmark script in bench/ against a build dir. Usage: bench/run.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = run.sh ] && continue
  echo "== $(basename "$script")"
  "$script" "$build"
done
