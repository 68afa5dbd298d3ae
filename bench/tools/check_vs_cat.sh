#!/usr/bin/env bash
# Times `korridon-map check --quiet` over 10,000 generated map files against the floor, a plain
# open / read / close loop over the same files (read_floor, built with the benchmarks), and, as a
# second, named comparison, `cat` of them to /dev/null, all in the same hyperfine run; prints both
# ratios (goal: check / floor at most 1.2). In a second hyperfine run, `check --format=sarif`
# against `check` in the text format, both printing every finding (goal: sarif / text at most 1.5).
#   bench/tools/check_vs_cat.sh [path/to/korridon-map [path/to/read_floor]]   (default: the
#   release build of scripts/test.sh; the floor is looked for in the same build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build-test/release/tools/korridon-map}
floor=${2:-$(dirname "$tool")/../bench/tools/read_floor}
[[ -x "$tool" ]] || { echo "check_vs_cat.sh: no executable at $tool (build korridon-map first)" >&2; exit 2; }
[[ -x "$floor" ]] || { echo "check_vs_cat.sh: no executable at $floor (build the benchmarks first)" >&2; exit 2; }
# Absolute, since the formats' comparison runs in the maps' folder: a path relative to where the
# script was started still names the same programs there.
tool=$(realpath -- "$tool")
floor=$(realpath -- "$floor")
command -v hyperfine >/dev/null || { echo "check_vs_cat.sh: hyperfine is missing (scripts/deps.sh test)" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Two in ten files are clean; each of the other eight in ten has one kind of fault: CR-only or
# LF-only line ends, lower case, spaces, a tab and a short line, missing lines, a byte-order mark
# or a line too many, the kinds of file a repository of levels really holds. Odd files weigh
# heavier than a real repository would, so that every diagnostic's cost is in the figure.
python3 - "$dir" <<'PY'
import random, sys
folder = sys.argv[1]
kinds = "-.PC#!$"
rng = random.Random(27)
for i in range(10000):
    rows = ["".join(rng.choice(kinds) for _ in range(26)) for _ in range(13)]
    end = "\r\n"
    odd = i % 10
    if odd == 1:
        end = "\r"
    elif odd == 2:
        end = "\n"
    elif odd == 3:
        rows = [r.replace("P", "p").replace("C", "c") for r in rows]
    elif odd == 4:
        rows = [r.replace("-", " ") for r in rows]
    elif odd == 5:
        rows[3] = rows[3][:10] + "\t" + rows[3][10:20]
    elif odd == 6:
        rows = rows[:7]
    elif odd == 7:
        rows[0] = "\ufeff" + rows[0]
    elif odd == 8:
        rows.append(rows[0])
    text = "".join(r + end for r in rows)
    with open(f"{folder}/map{i:05}.txt", "wb") as f:
        f.write(text.encode())
PY

# hyperfine -i below ignores exit codes, so one checked run first: a check that crashed or
# stopped early must not get a ratio.
status=0
summary=$("$tool" check --quiet "$dir"/map*.txt) || status=$?
if [[ $status -ne 1 || $summary != "10000 files checked, "* ]]; then
    echo "check_vs_cat.sh: check exited $status with '$summary'; expected 1 and 10000 files checked" >&2
    exit 1
fi
# The floor must read every byte of every file, so that it is not timed reading less.
floor_summary=$("$floor" "$dir"/map*.txt)
total=$(cat "$dir"/map*.txt | wc -c)
if [[ $floor_summary != "10000 files, $total bytes read" ]]; then
    echo "check_vs_cat.sh: the floor printed '$floor_summary'; expected 10000 files, $total bytes read" >&2
    exit 1
fi

# Both formats must report every file and every finding they keep: the text's lines and the
# SARIF log's results are counted, and the log is read as JSON.
text_lines=$("$tool" check "$dir"/map*.txt | wc -l) || true
(cd "$dir" && "$tool" check --format=sarif map*.txt > "$dir/check.sarif") || true
sarif_results=$(python3 - "$dir/check.sarif" <<'PY'
import json, sys
log = json.load(open(sys.argv[1]))
run = log["runs"][0]
summary = run["invocations"][0]["properties"]["summary"]
assert summary["checked"] == 10000, summary
print(len(run["results"]))
PY
) || { echo "check_vs_cat.sh: check --format=sarif wrote no valid log of the 10000 files" >&2; exit 1; }
# The text has a line for each result and the summary line; neither format has notes here.
if [[ $text_lines -ne $((sarif_results + 1)) || $sarif_results -lt 10000 ]]; then
    echo "check_vs_cat.sh: text printed $text_lines lines, SARIF $sarif_results results" >&2
    exit 1
fi
rm "$dir/check.sarif"

json="$dir/times.json"
# The shell expands the file list for every command alike (10,000 names are too long for one
# argument of hyperfine's); hyperfine takes off the shell's own start-up. -i because check exits 1
# when it finds the odd files.
hyperfine -i --warmup 3 --min-runs 20 --export-json "$json" \
    --command-name check "'$tool' check --quiet '$dir'/map*.txt" \
    --command-name floor "'$floor' '$dir'/map*.txt > /dev/null" \
    --command-name cat "cat '$dir'/map*.txt > /dev/null" >&2
python3 - "$json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
check, floor, cat = (results[name] for name in ("check", "floor", "cat"))
print(f"check {check * 1000:.1f} ms, open-read-close floor {floor * 1000:.1f} ms, "
      f"cat {cat * 1000:.1f} ms")
print(f"check / floor {check / floor:.2f} (goal <= 1.2), check / cat {check / cat:.2f}")
PY

# Both run from the maps' folder, so that the SARIF log's paths are relative, as in CI.
formats="$dir/formats.json"
hyperfine -i --warmup 3 --min-runs 20 --export-json "$formats" \
    --command-name text "cd '$dir' && '$tool' check map*.txt > /dev/null" \
    --command-name sarif "cd '$dir' && '$tool' check --format=sarif map*.txt > /dev/null" >&2
python3 - "$formats" "$sarif_results" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
text, sarif = results["text"], results["sarif"]
print(f"check text {text * 1000:.1f} ms, check --format=sarif {sarif * 1000:.1f} ms "
      f"({sys.argv[2]} results)")
print(f"sarif / text {sarif / text:.2f} (goal <= 1.5)")
PY
