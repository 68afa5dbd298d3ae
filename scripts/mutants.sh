#!/bin/bash
# Puts the small faults of tests/mutants.tsv into a copy of the tree, one at a time, and runs the
# tests that cover each faulty file: a mutant that every test lets through is a fault users could
# meet unseen. Not part of the test command: it builds once per mutant.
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

# The test programs that cover each file, by the longest matching prefix of its path.
tests_for() {
    case $1 in
        files/*) echo files_tests field_tests tools_tests ;;
        field/map_file.*) echo field_tests editor_tests graphics_tests mapcheck_tests tools_tests ;;
        field/*) echo field_tests editor_tests mapcheck_tests tools_tests ;;
        graphics/sheet_location.*) echo graphics_tests tools_tests tools_tiled_tests app_tests ;;
        graphics/*) echo graphics_tests tools_tests tools_tiled_tests ;;
        editor/*) echo editor_tests app_tests ;;
        app/*) echo app_tests soak_tests ;;
        commands/diff_command.* | commands/merge_command.*) echo tools_tests tools_git_tests ;;
        tiled/* | commands/export_command.* | commands/import_command.*)
            echo tiled_tests tools_tiled_tests tiled_tools_tests ;;
        mapcheck/*) echo mapcheck_tests tools_tests tools_tiled_tests tools_git_tests ;;
        pictures/*) echo pictures_tests tools_tests tools_tiled_tests tools_git_tests ;;
        commands/* | output/*) echo tools_tests tools_tiled_tests tools_git_tests ;;
        text/*) echo text_tests tools_tests tiled_tests tools_tiled_tests tiled_tools_tests ;;
        *) echo "mutants.sh: no tests are known for $1" >&2; return 1 ;;
    esac
}

# The table's rows, checked against the code: FILE, TEXT, REPLACEMENT, FAULT and optionally
# "equivalent: WHY", tab-separated. In TEXT and REPLACEMENT, \t stands for a tab and \n for a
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
    if len(fields) == 5 and not fields[4].startswith("equivalent: "):
        print(f"mutants.tsv:{n}: the fifth field must begin 'equivalent: '", file=sys.stderr)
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
    tests_for "$file" >/dev/null || { errors=$((errors + 1)); continue; }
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
(cd "$repo" && git ls-files -z --cached --others --exclude-standard) | python3 -c '
import os, shutil, sys
repo, dest = sys.argv[1], sys.argv[2]
for name in sys.stdin.buffer.read().decode().split("\0"):
    source, target = os.path.join(repo, name), os.path.join(dest, name)
    if not name or not os.path.isfile(source):
        continue
    with open(source, "rb") as f:
        data = f.read()
    if os.path.isfile(target):
        with open(target, "rb") as f:
            if f.read() == data:
                continue
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)
    shutil.copymode(source, target)
' "$repo" "$work/src"
src=$work/src
build=$work/build
if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKORRIDON_BUILD_BENCH=OFF >"$work/logs/configure.log"
fi
echo "mutants.sh: building the unchanged copy" >&2
ninja -C "$build" -j "$jobs" >"$work/logs/build.log" || {
    echo "mutants.sh: the unchanged copy does not build; see $work/logs/build.log" >&2
    exit 2
}

# The programs' paths by name, and a check that the unchanged copy passes them all.
declare -A program=()
while IFS= read -r path; do
    program[$(basename "$path")]=$path
done < <(find "$build/tests" -maxdepth 2 -type f -name '*_tests' -perm -u+x)

# Runs the named test programs; prints "" when all pass, else the first failing test or what
# went wrong. Each program takes seconds; a mutant that makes one hang is killed at 120.
run_tests() {
    local name log out
    for name in "$@"; do
        log=$work/logs/run-$name.log
        if [[ -z ${program[$name]:-} ]]; then
            echo "no program $name"
            return
        fi
        rm -rf "$work/home" && mkdir -p "$work/home"
        if (cd "$(dirname "${program[$name]}")" && HOME=$work/home QT_QPA_PLATFORM=offscreen \
            timeout 120 "${program[$name]}" --gtest_fail_fast --gtest_brief=1) >"$log" 2>&1; then
            continue
        fi
        out=$(grep -m1 -oP '^\[  FAILED  \] \K[A-Za-z0-9_/.]+' "$log" || true)
        if [[ -z $out ]]; then
            out="$name $(tail -n1 "$log" | cut -c1-60)"
        fi
        echo "$out"
        return
    done
}

all_tests=$(for f in "${files[@]}"; do tests_for "$f"; done | tr ' ' '\n' | sort -u | tr '\n' ' ')
# shellcheck disable=SC2086
if failed=$(run_tests $all_tests) && [[ -n $failed ]]; then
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
    read -r -a tests <<<"$(tests_for "$file")"
    if ! ninja -C "$build" -j "$jobs" "${tests[@]}" >"$work/logs/mutant-$i.log" 2>&1; then
        by="(does not build)"
    else
        by=$(run_tests "${tests[@]}")
    fi
    # Back to the original text; its new time makes the next build compile it again.
    cat "$original" >"$target"
    trap 'rm -f "$rows"' EXIT
    mark=${marks[$i]}
    if [[ -n $by ]]; then
        result=killed
        killed=$((killed + 1))
        [[ -n $mark ]] && result="killed, but marked equivalent"
    elif [[ -n $mark ]]; then
        result=equivalent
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
echo "${#files[@]} mutants: $killed killed, $survived survived, $equivalent equivalent;" \
    "$((elapsed / 60)) min $((elapsed % 60)) s with -j $jobs"
((survived == 0))
