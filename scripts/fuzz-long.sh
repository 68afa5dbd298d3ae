#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given seconds (10 minutes by default), all at
# once, each on a copy of its seed corpus; prints executions and findings of each.
#   bash scripts/fuzz-long.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build-fuzz}
# The Tiled import target links pugixml, nlohmann-json, zlib and libzstd, which the app group has.
"$root/scripts/deps.sh" build app test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORRIDON_BUILD_FUZZ=ON -DKORRIDON_BUILD_APP=OFF \
    -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
exec "$root/scripts/fuzz.sh" "$build/fuzz" "${1:-600}"
