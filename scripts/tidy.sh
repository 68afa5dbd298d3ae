#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over the program's own sources (not the tests,
# whose fixtures call system() and seed their generators on purpose), failing on any finding.
#   scripts/tidy.sh BUILD_DIR   (a configured build folder with compile_commands.json)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
run-clang-tidy -quiet -j "${KORRIDON_JOBS:-$(nproc)}" -p "$build" "^$root/(files|field|text|output|graphics|mapcheck|rules|tiled|pictures|editor|app|commands)/.*\.cpp$"
