#!/usr/bin/env bash
# Start-up of the editor until its first paint against a bare Qt window with a menu bar and a
# client area of the same size, on the offscreen platform: time with hyperfine, resident memory
# at that point with /usr/bin/time -v. Prints both ratios.
#   bench/app/startup.sh [build folder, default build-qt]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-qt}
"$root/scripts/deps.sh" build app test
# A folder configured without the benchmarks (as the run command's) gets them switched on.
cmake -S "$root" -B "$build" -G Ninja -DKORRIDON_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target startup_probe >/dev/null
build=$(cd "$build" && pwd)  # the runs below start in examples/
probe=$build/bench/app/startup_probe
export QT_QPA_PLATFORM=offscreen
# The editor loads sprite.bmp from the current directory, as it does when run.
cd "$root/examples"

json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine -N --warmup 5 --min-runs 60 --export-json "$json" "$probe bare" "$probe editor"

max_rss_kb() {
    local best=
    for _ in 1 2 3 4 5; do
        local kb
        kb=$(/usr/bin/time -v "$probe" "$1" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
        if [[ -z "$best" || "$kb" -lt "$best" ]]; then best=$kb; fi
    done
    echo "$best"
}
bare_kb=$(max_rss_kb bare)
editor_kb=$(max_rss_kb editor)

python3 - "$json" "$bare_kb" "$editor_kb" <<'PY'
import json, sys
runs = {r["command"].split()[-1]: r for r in json.load(open(sys.argv[1]))["results"]}
bare, editor = runs["bare"]["median"], runs["editor"]["median"]
bare_kb, editor_kb = int(sys.argv[2]), int(sys.argv[3])
print(f"start-up to first paint: editor {editor*1e3:.1f} ms, bare window {bare*1e3:.1f} ms, "
      f"ratio {editor/bare:.3f} (goal <= 1.15)")
# The fastest runs are the least disturbed by whatever else the machine is doing.
bare_min, editor_min = runs["bare"]["min"], runs["editor"]["min"]
print(f"fastest runs: editor {editor_min*1e3:.1f} ms, bare window {bare_min*1e3:.1f} ms, "
      f"ratio {editor_min/bare_min:.3f}")
print(f"resident memory at first paint: editor {editor_kb} KiB, bare window {bare_kb} KiB, "
      f"ratio {editor_kb/bare_kb:.3f} (goal <= 1.10)")
PY
