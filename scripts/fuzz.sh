#!/usr/bin/env bash
# Runs every fuzz target in a build folder for the given seconds, each on a copy of its seed
# corpus, and fails on any finding.   scripts/fuzz.sh BUILD/fuzz [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$1
seconds=${2:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
names=()
for target in "$bin"/fuzz_*; do
    [[ -x "$target" ]] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    if [[ -d "$root/fuzz/corpus/${name#fuzz_}" ]]; then
        cp -r "$root/fuzz/corpus/${name#fuzz_}/." "$work/$name/corpus/"
    fi
    # An input that takes longer than this is a finding. The Tiled import is linear in its input
    # and bounded in its work: any input the fuzzer makes reads in a few milliseconds, so a second
    # means work growing faster than the input (a quadratic walk, a tileset read again).
    timeout=10
    [[ "$name" == fuzz_tiled_import ]] && timeout=1
    "$target" "$work/$name/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -timeout="$timeout" -print_final_stats=1 \
        -artifact_prefix="$work/$name/artifacts/" >"$work/$name/log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
((${#names[@]} > 0)) || { echo "fuzz.sh: no fuzz targets in $bin" >&2; exit 1; }

failed=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$' || true)
        echo "$name: ${runs:-?} executions, no findings"
    else
        echo "$name: FINDING" >&2
        tail -n 60 "$work/$name/log" >&2
        ls -l "$work/$name/artifacts" >&2
        failed=1
    fi
done
exit "$failed"
