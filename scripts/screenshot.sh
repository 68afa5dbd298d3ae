#!/usr/bin/env bash
# Makes docs/screenshot.png: the editor's real window, on Qt's offscreen platform, with the
# sample maze loaded and the wall picked as the tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
"$root/scripts/deps.sh" build app shot
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target korridon-screenshot
mkdir -p "$root/docs"
cd "$root/examples"
QT_QPA_PLATFORM=offscreen "$build/app/korridon-screenshot" all-kinds.txt 4 "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
