#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it in examples/, beside our sprite sheet
# and sample levels.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build app
cmake -S "$root" -B "$root/build" -G Ninja -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target korridon-editor
# Without a display the editor itself says so in one line and exits with status 1.
cd "$root/examples"
exec "$root/build/app/korridon-editor"
