#!/bin/bash
# Puts the small faults of tests/mutants.tsv into a copy of the tree, one at a time, builds it as CI
# does (warnings as errors) and runs everything ctest runs: a mutant that every test lets through
# is a fault users could meet unseen. Not part of the test command: it builds once per mutant.
# scripts/mutants-gen.py makes its faults by rule instead, and runs them the same way.
#
#   scripts/mutants.sh [WORK] [FILTER]
#
# WORK (default /tmp/korridon-mutants) holds the copy (WORK/src) and its one build folder
# (WORK/build), kept between runs so that a second run builds only what changed. FILTER, a
# regular expression, picks the mutants whose file or text matches it. KORRIDON_JOBS (default
# 4) is the build's parallelism. The table of results goes to standard output and WORK/results.tsv;
# the exit status is 1 when a mutant not marked equivalent survived, 2 on an error of the table.
#
# The copy holds the files git knows in the working tree as they are now (edits not yet
# committed included), never the working tree itself. Each mutant's text must occur exactly once
# in its file, so that the table follows the code: the script stops before building anything when
# one does not.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/korridon-mutants}
filter=${2:-}
jobs=${KORRIDON_JOBS:-4}
table=$repo/tests/mutants.tsv

# The table's rows, checked against the code: FILE, TEXT, REPLACEMENT, FAULT and optionally
# "equivalent: WHY" (no test can tell it from the code), "unreachable: WHY" (it differs only
# where the system fails in a way no test can arrange for that call) or "sanitizer: WHY" (only the
# test command's AddressSanitizer build or its fuzzers catch it; counted killed), tab-separated. In TEXT and REPLACEMENT, \t stands for a tab and \n for a
# line end. Handed on as NUL-ended fields, five a row.
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
errors=0
FILTER=$filter python3 - "$table" "$repo" >"$rows" <<'PY' || errors=$?
import os, re, sys
table, repo = sys.argv[1], sys.argv[2]
pattern = os.environ["FILTER"]
bad = 0
out = sys.stdout
for n, line in enumerate(open(table, encoding="utf-8"), 1):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    fields = line.split("\t")
    if len(fields) not in (4, 5) or not fields[0] or not fields[1] or not fields[3]:
        print(f"mutants.tsv:{n}: needs FILE, TEXT, REPLACEMENT, FAULT [, equivalent: WHY]",
              file=sys.stderr)
        bad += 1
        continue
    if len(fields) == 5 and not fields[4].startswith(("equivalent: ", "unreachable: ",
                                                      "sanitizer: ")):
        print(f"mutants.tsv:{n}: the fifth field must begin 'equivalent: ', 'unreachable: ' "
              "or 'sanitizer: '",
              file=sys.stderr)
        bad += 1
        continue
    file = fields[0]
    text, repl = (f.replace("\\n", "\n").replace("\\t", "\t") for f in fields[1:3])
    try:
        count = open(os.path.join(repo, file), encoding="utf-8").read().count(text)
    except OSError as e:
        print(f"mutants.tsv:{n}: {file}: {e.strerror}", file=sys.stderr)
        bad += 1
        continue
    if count != 1:
        print(f"mutants.tsv:{n}: {file} holds the text {count} times, not once: {text[:60]!r}",
              file=sys.stderr)
        bad += 1
        continue
    # Every row is checked against the code, also those the filter leaves out.
    if pattern and not (re.search(pattern, file) or re.search(pattern, text)):
        continue
    for f in (file, text, repl, fields[3], fields[4] if len(fields) == 5 else ""):
        out.write(f + "\0")
sys.exit(1 if bad else 0)
PY
declare -a files=() froms=() tos=() faults=() marks=()
while IFS= read -r -d '' file && IFS= read -r -d '' from && IFS= read -r -d '' to &&
    IFS= read -r -d '' fault && IFS= read -r -d '' mark; do
    files+=("$file")
    froms+=("$from")
    tos+=("$to")
    faults+=("$fault")
    marks+=("$mark")
done <"$rows"
if ((errors > 0)); then
    echo "mutants.sh: the table does not match the code; nothing was run" >&2
    exit 2
fi
if ((${#files[@]} == 0)); then
    echo "mutants.sh: no mutant matches '$filter'" >&2
    exit 2
fi

# A fresh copy of the files git knows. Only files whose content differs are written (with a new
# time), so the build folder stays valid between runs, also after a run that was interrupted.
mkdir -p "$work/src" "$work/build" "$work/logs"
python3 "$repo/scripts/mutants-gen.py" --copy-tree "$work/src"
src=$work/src
build=$work/build
if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKORRIDON_WERROR=ON -DKORRIDON_BUILD_BENCH=OFF >"$work/logs/configure.log"
fi
echo "mutants.sh: building the unchanged copy" >&2
ninja -C "$build" -j "$jobs" >"$work/logs/build.log" || {
    echo "mutants.sh: the unchanged copy does not build; see $work/logs/build.log" >&2
    exit 2
}

# Runs everything ctest runs in CI (the window-manager tests and the ctest-only scripts among
# them), stopping at the first failure; prints "" when all pass, else the first failing test. The
# whole run takes seconds; a mutant that makes a test hang is killed at 120.
run_tests() {
    local log=$work/logs/ctest.log out
    rm -rf "$work/home" && mkdir -p "$work/home"
    # Readme.RecipesWorkAsWritten left out, as mutants-gen.py says why.
    if HOME=$work/home QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -j "$jobs" \
        --stop-on-failure --timeout 120 --output-on-failure \
        -E '^Readme\.RecipesWorkAsWritten$' >"$log" 2>&1; then
        return
    fi
    out=$(grep -m1 -oP '^ *\d+/\d+ Test +#\d+: \K\S+(?= \.+\**(Failed|Subprocess|Timeout|Exception|Not Run))' \
        "$log" || true)
    if [[ -z $out ]]; then
        out="ctest $(tail -n1 "$log" | cut -c1-60)"
    fi
    echo "$out"
}

if failed=$(run_tests) && [[ -n $failed ]]; then
    echo "mutants.sh: the unchanged copy fails $failed; fix that first" >&2
    exit 2
fi

results=$work/results.tsv
printf 'file\tresult\tby\tmutant\n' >"$results"
start=$(date +%s)
killed=0 survived=0 equivalent=0
for i in "${!files[@]}"; do
    file=${files[$i]}
    target=$src/$file
    original=$work/original
    cp -p "$target" "$original"
    # Put back on any way out, so that an interrupted run leaves the copy whole.
    trap 'cat "$original" >"$target"; rm -f "$rows"' EXIT
    FROM=${froms[$i]} TO=${tos[$i]} python3 -c '
import os, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
open(path, "w", encoding="utf-8").write(text.replace(os.environ["FROM"], os.environ["TO"], 1))
' "$target"
    if ! ninja -C "$build" -j "$jobs" >"$work/logs/mutant-$i.log" 2>&1; then
        by="(does not build)"
    else
        by=$(run_tests)
    fi
    # Back to the original text; its new time makes the next build compile it again.
    cat "$original" >"$target"
    trap 'rm -f "$rows"' EXIT
    mark=${marks[$i]}
    if [[ -n $by ]]; then
        result=killed
        killed=$((killed + 1))
        [[ -n $mark && $mark != sanitizer:* ]] && result="killed, but marked ${mark%%:*}"
    elif [[ $mark == sanitizer:* ]]; then
        # Killed by the test command's AddressSanitizer build or its fuzzers, not built here.
        result=killed
        by="(the sanitizer or fuzz build)"
        killed=$((killed + 1))
    elif [[ -n $mark ]]; then
        result=${mark%%:*}
        equivalent=$((equivalent + 1))
    else
        result=SURVIVED
        survived=$((survived + 1))
    fi
    summary="${froms[$i]//$'\n'/\\n} -> ${tos[$i]//$'\n'/\\n}"
    printf '%s\t%s\t%s\t%s\n' "$file" "$result" "${by:--}" "$summary" >>"$results"
    printf '%3d/%d %-8s %s: %s\n' $((i + 1)) ${#files[@]} "$result" "$file" "${faults[$i]}" >&2
done
# The last mutant's file compiled as it is again, so the build folder matches the copy.
ninja -C "$build" -j "$jobs" >>"$work/logs/build.log" 2>&1 || true
elapsed=$(($(date +%s) - start))

column -t -s $'\t' "$results"
echo
echo "${#files[@]} mutants: $killed killed, $survived survived, $equivalent equivalent or unreachable;" \
    "$((elapsed / 60)) min $((elapsed % 60)) s with -j $jobs"
((survived == 0))
