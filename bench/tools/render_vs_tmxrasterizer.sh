#!/usr/bin/env bash
# Times `korridon-map render` of a level against Tiled's `tmxrasterizer` of the same level
# exported as TMX, both writing a 416 x 208 PNG, in the same hyperfine run, and prints the ratio
# (goal: at most 0.2).
#   bench/tools/render_vs_tmxrasterizer.sh [path/to/korridon-map]   (default: the release build
#   of scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build-test/release/tools/korridon-map}
name=render_vs_tmxrasterizer.sh
[[ -x "$tool" ]] || { echo "$name: no executable at $tool (build korridon-map first)" >&2; exit 2; }
for program in hyperfine tmxrasterizer; do
    command -v "$program" >/dev/null ||
        { echo "$name: $program is missing (scripts/deps.sh test tiled)" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Tiled's programs keep settings in HOME; theirs go to the scratch folder.
export HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run
mkdir -m 700 "$dir/run"
level=$root/examples/all-kinds.txt
sheet=$root/assets/sprite.bmp
"$tool" export "$level" -o "$dir/level.tmx" --sprites "$sheet"

# One checked run of each first: both must write a PNG of the same 416 x 208 pixels, so that
# neither is timed failing or drawing something else.
"$tool" render "$level" -o "$dir/render.png" --sprites "$sheet"
tmxrasterizer "$dir/level.tmx" "$dir/tiled.png" 2>/dev/null
python3 - "$dir/render.png" "$dir/tiled.png" <<'PY'
import struct, sys
for path in sys.argv[1:]:
    head = open(path, "rb").read(24)
    size = struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None
    if size != (416, 208):
        sys.exit(f"render_vs_tmxrasterizer.sh: {path} is {size}, not a 416 x 208 PNG")
PY

json="$dir/times.json"
# -N: both start straight from hyperfine, no shell between, so nothing is subtracted by estimate;
# hyperfine drops what they print.
hyperfine -N --warmup 5 --min-runs 50 --export-json "$json" \
    --command-name render "'$tool' render '$level' -o '$dir/render.png' --sprites '$sheet'" \
    --command-name tmxrasterizer "tmxrasterizer '$dir/level.tmx' '$dir/tiled.png'" >&2
python3 - "$json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["render"] / results["tmxrasterizer"]
print(f"render {results['render'] * 1000:.2f} ms, tmxrasterizer "
      f"{results['tmxrasterizer'] * 1000:.1f} ms, ratio {ratio:.3f} (goal <= 0.2)")
PY
