#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the unit tests with warnings as
# errors, clang-tidy, the same tests (the soak of the real window among them) under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, valgrind memcheck over a short
# session, each fuzz target for FUZZ_SECONDS (60 by default), the .deb package test, and a short
# run of every benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build-test}
fuzz_seconds=${FUZZ_SECONDS:-60}
# KORRIDON_JOBS=N keeps the builds and ctest to N jobs on a shared machine (the package builds too).
jobs=${KORRIDON_JOBS:-$(nproc)}
export KORRIDON_JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs
"$root/scripts/deps.sh" build app test package tiled
export QT_QPA_PLATFORM=offscreen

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
BUILD_DIR="$build/valgrind" "$root/scripts/valgrind.sh"

step "fuzz targets, ${fuzz_seconds} s each"
cmake -S "$root" -B "$build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORRIDON_BUILD_FUZZ=ON -DKORRIDON_BUILD_APP=OFF \
    -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/fuzz" -j "$jobs"
"$root/scripts/fuzz.sh" "$build/fuzz/fuzz" "$fuzz_seconds"

step "package"
BUILD_ROOT="$build" "$root/scripts/package-test.sh"

step "benchmarks (short run; the ratios they print are not judged here)"
while IFS= read -r bench; do
    "$bench" --benchmark_min_time=0.05
done < <(find "$build/release/bench" -type f -name 'bench_*' -perm -u+x | sort)

echo
echo "all tests passed"
