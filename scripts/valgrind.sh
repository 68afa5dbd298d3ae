#!/usr/bin/env bash
# Runs valgrind memcheck over a short session of the real editor window on the offscreen
# platform: start, first paint, mouse editing, open a sample level, save, clear, exit. What lies
# in Qt and the system's libraries is suppressed by tests/valgrind/qt.supp; anything else fails,
# every byte lost among it (definitely, indirectly or possibly) as well as every memory error.
#   scripts/valgrind.sh            (build folder: $BUILD_DIR, else build-vg)
# Prints "valgrind: N errors, M bytes lost"; exits non-zero on any error, any lost byte or when
# the session fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-vg}
"$root/scripts/deps.sh" build app test

# RelWithDebInfo without sanitizers: memcheck and the sanitizers do not run together. A build
# folder already configured so (the test command's release build) is used as it is.
cache=$build/CMakeCache.txt
if ! [[ -f $cache ]] || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$cache" ||
    grep -qx 'KORRIDON_SANITIZE:BOOL=ON' "$cache"; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIDON_SANITIZE=OFF \
        -DKORRIDON_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target valgrind_session >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
log="$out/memcheck.log"
status=0
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
    --suppressions="$root/tests/valgrind/qt.supp" --gen-suppressions=all --num-callers=30 \
    --log-file="$log" "$build/tests/valgrind/valgrind_session" "$root/examples" "$out" || status=$?

errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)
if [[ -z "$errors" ]]; then
    cat "$log" >&2
    echo "valgrind: no summary (exit status $status)" >&2
    exit 1
fi
# Leaks are errors above; the summary is read as well, so a byte lost outside the counted
# errors still fails.
lost=$(sed -n 's/.*\(definitely\|indirectly\|possibly\) lost: \([0-9,]*\) bytes.*/\2/p' "$log" |
    tr -d , | awk '{ n += $1 } END { print n + 0 }')
if ((errors > 0 || lost > 0 || status != 0)); then
    cat "$log" >&2
fi
echo "valgrind: $errors errors, $lost bytes lost"
((errors == 0 && lost == 0 && status == 0))
