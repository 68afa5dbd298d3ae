#!/usr/bin/env bash
# Times `korridon-map check --quiet` over 10,000 generated map files against the floor, a plain
# open / read / close loop over the same files (read_floor, built with the benchmarks), and, as a
# second, named comparison, `cat` of them to /dev/null, all in the same hyperfine run; prints both
# ratios (goal: check / floor at most 1.2). In a second hyperfine run, `check --format=sarif`
# against `check` in the text format, both printing every finding (goal: sarif / text at most 1.5).
# In a third, `check --config` with a team's config of ten rules, two of them reach, against
# `check --isolated`, which takes no config (goal: with / without at most 1.5).
#   bench/commands/check_vs_cat.sh [path/to/korridon-map [path/to/read_floor]]   (default: the
#   release build of scripts/test.sh; the floor is looked for in the same build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build-test/release/commands/korridon-map}
floor=${2:-$(dirname "$tool")/../bench/commands/read_floor}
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

# A team's ten rules, every type, two of them reach; each must find something in the maps, so
# that the run with them is timed doing their work.
cat > "$dir/rules.toml" <<'TOML'
[[rule]]
name = "one-player"
type = "count"
kinds = "P"
exactly = 1
message = "exactly one P"
severity = "error"
[[rule]]
name = "few-bangs"
type = "count"
kinds = "!"
at-most = 40
message = "at most 40 !"
[[rule]]
name = "an-exit"
type = "count"
kinds = "$"
at-least = 60
message = "at least 60 $"
[[rule]]
name = "closed-border"
type = "border"
kinds = "#"
message = "closed border"
[[rule]]
name = "no-cash-by-bang"
type = "neighbours"
kinds = "$"
not-beside = "!"
message = "no $ beside !"
[[rule]]
name = "no-c-by-p"
type = "neighbours"
kinds = "C"
not-beside = "P"
message = "no C beside P"
severity = "note"
[[rule]]
name = "top-row"
type = "area"
kinds = "-#"
rows = 1
message = "only - and # in the top row"
[[rule]]
name = "start-corner"
type = "area"
kinds = "-.#PC"
columns = [1, 6]
rows = [1, 4]
message = "no ! or $ in the start corner"
[[rule]]
name = "dots-reachable"
type = "reach"
from = "P"
to = "."
through = "-.C"
message = "every . reachable from a P"
[[rule]]
name = "exit-reachable"
type = "reach"
from = "P"
to = "$"
through = "-."
message = "every $ reachable from a P"
TOML
status=0
team_out=$("$tool" check --config "$dir/rules.toml" "$dir"/map*.txt) || status=$?
if [[ $status -ne 1 ]]; then
    echo "check_vs_cat.sh: check --config exited $status; expected 1" >&2
    exit 1
fi
for rule in one-player few-bangs an-exit closed-border no-cash-by-bang no-c-by-p top-row \
    start-corner dots-reachable exit-reachable; do
    grep -q " \[$rule\]\$" <<<"$team_out" ||
        { echo "check_vs_cat.sh: the team's rule $rule found nothing in the maps" >&2; exit 1; }
done
isolated_summary=$("$tool" check --quiet --isolated "$dir"/map*.txt) || true
team_summary=$(tail -n 1 <<<"$team_out")
echo "without a config: $isolated_summary; with the ten rules: $team_summary"

teams="$dir/teams.json"
hyperfine -i --warmup 3 --min-runs 20 --export-json "$teams" \
    --command-name isolated "'$tool' check --quiet --isolated '$dir'/map*.txt" \
    --command-name config "'$tool' check --quiet --config '$dir/rules.toml' '$dir'/map*.txt" >&2
python3 - "$teams" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
isolated, config = results["isolated"], results["config"]
print(f"check --isolated {isolated * 1000:.1f} ms, check --config (ten rules, two reach) "
      f"{config * 1000:.1f} ms")
print(f"config / isolated {config / isolated:.2f} (goal <= 1.5)")
PY
