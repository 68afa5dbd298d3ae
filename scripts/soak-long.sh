#!/usr/bin/env bash
# Runs the soak of the real window (offscreen, under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer) again and again with fresh seeds for the given seconds (10 minutes
# by default); stops at the first failure and prints the seed that replays it.
#   bash scripts/soak-long.sh [SECONDS]     (build folder: $BUILD_DIR, else build-soak)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-soak}
seconds=${1:-600}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: soak-long.sh [SECONDS]" >&2
    exit 2
fi
"$root/scripts/deps.sh" build app test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORRIDON_SANITIZE=ON \
    -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target soak_tests >/dev/null
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1

log=$(mktemp)
trap 'rm -f "$log"' EXIT
runs=0
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
    seed=$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')
    if ! KORRIDON_SOAK_SEED=$seed "$build/tests/soak/soak_tests" --gtest_filter='Soak.*' \
        >"$log" 2>&1; then
        cat "$log" >&2
        echo "soak-long: failed after $runs runs; replay with KORRIDON_SOAK_SEED=$seed" >&2
        exit 1
    fi
    runs=$((runs + 1))
    grep '^soak:' "$log" | sed "s/^soak:/soak seed $seed:/"
done
echo "soak-long: $runs runs with fresh seeds in $seconds s, no failures"
