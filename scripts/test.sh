#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the unit tests with warnings as
# errors, clang-tidy, the same tests (the soak of the real window among them) under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, valgrind memcheck over a short
# session, each fuzz target for FUZZ_SECONDS (60 by default), the .deb package test, and a short
# run of every benchmark (one repetition each; every benchmark still checks its work first).
# Where ccache is installed, the builds go through it, its cache where ccache keeps it (CCACHE_DIR,
# by default in the user's home), never in the clone; the release's reproducibility check never
# uses it, so that it still compares two real builds. It is not installed for you: a first run
# without it takes as long as a run with an empty cache. With PACKAGE_BESIDE_FUZZ_CORES cores or
# more (12 by default), the package test runs while the fuzzers do, its output shown after theirs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build-test}
fuzz_seconds=${FUZZ_SECONDS:-60}
# KORRIDON_JOBS=N keeps the builds and ctest to N jobs on a shared machine (the package builds too).
jobs=${KORRIDON_JOBS:-$(nproc)}
export KORRIDON_JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs
"$root/scripts/deps.sh" build app test package tiled
export QT_QPA_PLATFORM=offscreen
if command -v ccache >/dev/null; then
    # Read by CMake when it configures a build folder for the first time.
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    echo "compiler cache: ccache, in $(ccache -k cache_dir 2>/dev/null || echo "its default folder")"
fi

step() { printf '\n==== %s\n' "$*"; }

step "unit tests (warnings are errors)"
cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORRIDON_WERROR=ON >/dev/null
cmake --build "$build/release" -j "$jobs"
ctest --test-dir "$build/release" --output-on-failure -j "$jobs"

step "clang-tidy"
"$root/scripts/tidy.sh" "$build/release"

step "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORRIDON_WERROR=ON \
    -DKORRIDON_SANITIZE=ON -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build/sanitize" --output-on-failure -j "$jobs"

step "valgrind memcheck over a short session of the real window"
# The release build above is the build memcheck needs: optimised, with debug information and no
# sanitizer.
BUILD_DIR="$build/release" "$root/scripts/valgrind.sh"

step "fuzz targets, ${fuzz_seconds} s each"
cmake -S "$root" -B "$build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORRIDON_BUILD_FUZZ=ON -DKORRIDON_BUILD_APP=OFF \
    -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/fuzz" -j "$jobs"
# The fuzzers take five cores for their minute; where many more are free, the package test's
# builds use the rest meanwhile. Its output waits in a file, so that the two do not interleave,
# and each one's failure fails the run.
package_log=$build/package-test.log
package_pid=
if (($(nproc) >= ${PACKAGE_BESIDE_FUZZ_CORES:-12})); then
    echo "package test beside the fuzzers (output below, once they are done)"
    BUILD_ROOT="$build" "$root/scripts/package-test.sh" >"$package_log" 2>&1 &
    package_pid=$!
fi
fuzz_status=0
"$root/scripts/fuzz.sh" "$build/fuzz/fuzz" "$fuzz_seconds" || fuzz_status=$?

step "package"
if [[ -n $package_pid ]]; then
    package_status=0
    wait "$package_pid" || package_status=$?
    cat "$package_log"
    ((fuzz_status == 0)) || { echo "the fuzz targets failed (above)" >&2; exit "$fuzz_status"; }
    ((package_status == 0)) || exit "$package_status"
else
    ((fuzz_status == 0)) || exit "$fuzz_status"
    BUILD_ROOT="$build" "$root/scripts/package-test.sh"
fi

step "benchmarks (short run; the ratios they print are not judged here)"
while IFS= read -r bench; do
    "$bench" --benchmark_min_time=0.05 --benchmark_repetitions=1
done < <(find "$build/release/bench" -type f -name 'bench_*' -perm -u+x | sort)

echo
echo "all tests passed"
