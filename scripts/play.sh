#!/usr/bin/env bash
# Starts the game from its own folder (it opens Data/... relative to the working directory).
set -euo pipefail
game_dir=$(cd "${1:-build/game}" && pwd)
cd "$game_dir"
exec ./skarvel3d
