#!/bin/sh
# Starts the game from its own folder: it opens Data/... relative to the working directory.
here=$(dirname "$(readlink -f "$0")")
cd "$here/../lib/skarvel3d" || exit 1
exec ./skarvel3d "$@"
