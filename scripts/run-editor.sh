#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it in examples/, beside our sprite sheet
# and sample levels.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build app
cmake -S "$root" -B "$root/build" -G Ninja -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" --target korridon-editor
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run-editor.sh: no display to show the editor on (DISPLAY and WAYLAND_DISPLAY are unset)" >&2
    exit 1
fi
cd "$root/examples"
exec "$root/build/app/korridon-editor"
