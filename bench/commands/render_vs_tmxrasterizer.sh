#!/usr/bin/env bash
# Times `korridon-map render` of a level against Tiled's `tmxrasterizer` of the same level
# exported as TMX, both writing a 416 x 208 PNG, in the same run, and prints the ratios (goal: at
# most 0.2 each). render -o FILE replaces its file the safe way, synced to disk before the names
# are exchanged, which Qt's image writer does not do: it is held to tmxrasterizer's CPU time,
# since the wait for the disk is no work. render -o -, the same PNG to standard output redirected
# to a file, unsynced as tmxrasterizer writes, is held to its wall time.
#   bench/commands/render_vs_tmxrasterizer.sh [path/to/korridon-map]   (default: the release build
#   of scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build-test/release/commands/korridon-map}
name=render_vs_tmxrasterizer.sh
[[ -x "$tool" ]] || { echo "$name: no executable at $tool (build korridon-map first)" >&2; exit 2; }
tool=$(realpath -- "$tool")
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

# One checked run of each first: both must write a 416 x 208 PNG, and Tiled's must show what
# render's shows, every cell of the level drawn and the empty ones transparent, so that neither is
# timed failing or drawing less (a tileset image Tiled cannot find leaves its picture empty).
"$tool" render "$level" -o "$dir/render.png" --sprites "$sheet"
tmxrasterizer "$dir/level.tmx" "$dir/tiled.png" 2>/dev/null
python3 - "$level" "$dir/render.png" "$dir/tiled.png" <<'PY'
import struct, sys, zlib

def fail(text):
    sys.exit(f"render_vs_tmxrasterizer.sh: {text}")

def rgba(path):
    """The PNG's pixels as rows of RGBA bytes (8-bit RGB, RGBA or palette, not interlaced)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    pos, idat, head, palette, alpha = 8, b"", None, b"", b""
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    width, height, depth, colour, _, _, interlace = head
    if (width, height) != (416, 208):
        fail(f"{path} is {width} x {height}, not 416 x 208")
    if depth != 8 or colour not in (2, 3, 6) or interlace:
        fail(f"{path}: a PNG layout this check does not read")
    step = {2: 3, 3: 1, 6: 4}[colour]
    raw, stride, rows, prev = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = prev[i], prev[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if step == 4:
            rows.append(line)
        elif step == 3:
            rows.append(bytearray(b for x in range(width) for b in (*line[x * 3:x * 3 + 3], 255)))
        else:
            rows.append(bytearray(b for i in line for b in (
                *palette[i * 3:i * 3 + 3], alpha[i] if i < len(alpha) else 255)))
        prev = line
    return rows

cells = [line.rstrip("\r\n") for line in open(sys.argv[1], encoding="utf-8")][:13]
ours, tiled = rgba(sys.argv[2]), rgba(sys.argv[3])
wrong = 0
for y in range(208):
    for x in range(416):
        got, want = tiled[y][x * 4:x * 4 + 4], ours[y][x * 4:x * 4 + 4]
        empty = cells[y // 16][x // 16] == "-"
        wrong += (got[3] != 0) if empty else (got != want)
if wrong:
    fail(f"tmxrasterizer's picture differs from render's in {wrong} pixels")
PY
# The third timed command writes to standard output: it must write the very bytes render -o FILE
# wrote, so that it is not timed writing nothing or less.
"$tool" render "$level" -o - --sprites "$sheet" >"$dir/stdout.png"
cmp -s "$dir/stdout.png" "$dir/render.png" ||
    { echo "$name: render -o - writes other bytes than render -o FILE" >&2; exit 1; }
# -N: both start straight from hyperfine, no shell between, so nothing is subtracted by estimate;
# hyperfine drops what they print. The two take turns in rounds, each round's ratio from the two
# means it measured, so that load from elsewhere on a shared machine falls on both alike; the
# median round is the figure.
rounds=${ROUNDS:-5}
for ((round = 1; round <= rounds; ++round)); do
    hyperfine -N --warmup 3 --runs 20 --export-json "$dir/round$round.json" \
        --output "$dir/stdout.png" \
        --command-name render "'$tool' render '$level' -o '$dir/render.png' --sprites '$sheet'" \
        --command-name tmxrasterizer "tmxrasterizer '$dir/level.tmx' '$dir/tiled.png'" \
        --command-name "render unsynced" "'$tool' render '$level' -o - --sprites '$sheet'" >&2
done
python3 - "$dir"/round*.json <<'PY'
import json, sys

def median(values):
    values = sorted(values)
    return values[len(values) // 2], values[0], values[-1]

rounds = []
for path in sys.argv[1:]:
    rounds.append({r["command"]: r for r in json.load(open(path))["results"]})
cpu = lambda r: r["user"] + r["system"]
# render -o FILE against tmxrasterizer in CPU time: the sync before the exchange of names waits
# for the disk, which costs render wall time but no work; render -o - in wall time.
file_cpu = median([cpu(r["render"]) / cpu(r["tmxrasterizer"]) for r in rounds])
file_wall = median([r["render"]["mean"] / r["tmxrasterizer"]["mean"] for r in rounds])
stdout_wall = median([r["render unsynced"]["mean"] / r["tmxrasterizer"]["mean"] for r in rounds])
last = rounds[len(rounds) // 2]
print(f"render -o FILE {cpu(last['render']) * 1000:.2f} ms CPU, tmxrasterizer "
      f"{cpu(last['tmxrasterizer']) * 1000:.1f} ms CPU: ratio {file_cpu[0]:.3f} (goal <= 0.2; "
      f"median of {len(rounds)} rounds, {file_cpu[1]:.3f} to {file_cpu[2]:.3f})")
print(f"render -o - {last['render unsynced']['mean'] * 1000:.2f} ms, tmxrasterizer "
      f"{last['tmxrasterizer']['mean'] * 1000:.1f} ms wall: ratio {stdout_wall[0]:.3f} "
      f"(goal <= 0.2; {stdout_wall[1]:.3f} to {stdout_wall[2]:.3f})")
print(f"render -o FILE in wall time, synced to disk: ratio {file_wall[0]:.3f} "
      f"({file_wall[1]:.3f} to {file_wall[2]:.3f})")
PY
