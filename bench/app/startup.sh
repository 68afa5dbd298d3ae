#!/usr/bin/env bash
# Start-up of the editor until its first paint against a bare Qt window with a menu bar and a
# client area of the same size, on the offscreen platform. The two run in pairs, alternately
# first, so that whatever else the machine does falls on both alike; each pair gives a ratio of
# times and one of peak resident memory (the kernel's count for the child), and the medians of
# those ratios are the figures. Before any timing the editor's first paint is checked against
# both images composed from the same sprite.bmp; a mismatch ends the script without figures.
#   bench/app/startup.sh [build folder, default build-qt] [pairs, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-qt}
pairs=${2:-60}
"$root/scripts/deps.sh" build app test
# A folder configured without the benchmarks (as the run command's) gets them switched on.
cmake -S "$root" -B "$build" -G Ninja -DKORRIDON_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target startup_probe >/dev/null
build=$(cd "$build" && pwd)  # the runs below start in examples/
probe=$build/bench/app/startup_probe
export QT_QPA_PLATFORM=offscreen
# The editor loads sprite.bmp from the current directory, as it does when run.
cd "$root/examples"
"$probe" check

python3 - "$probe" "$pairs" <<'PY'
import os, statistics, subprocess, sys, time

probe, pairs = sys.argv[1], int(sys.argv[2])

def run(kind):
    """Seconds to the first paint and peak resident KiB of one start."""
    start = time.perf_counter()
    child = subprocess.Popen([probe, kind], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"startup: {probe} {kind} failed ({os.waitstatus_to_exitcode(status)})")
    return seconds, usage.ru_maxrss

for i in range(5):  # warm the caches on both sides
    run("bare"), run("editor")
times, memory, bare_t, editor_t, bare_kb, editor_kb = [], [], [], [], [], []
for i in range(pairs):
    order = ("bare", "editor") if i % 2 == 0 else ("editor", "bare")
    got = {kind: run(kind) for kind in order}
    times.append(got["editor"][0] / got["bare"][0])
    memory.append(got["editor"][1] / got["bare"][1])
    bare_t.append(got["bare"][0]); editor_t.append(got["editor"][0])
    bare_kb.append(got["bare"][1]); editor_kb.append(got["editor"][1])
med = statistics.median
q = statistics.quantiles(times, n=4)
print(f"start-up to first paint, {pairs} interleaved pairs: editor {med(editor_t)*1e3:.1f} ms, "
      f"bare window {med(bare_t)*1e3:.1f} ms (medians); median ratio of the pairs {med(times):.3f} "
      f"(quartiles {q[0]:.3f} to {q[2]:.3f}; goal <= 1.10)")
print(f"resident memory at first paint: editor {med(editor_kb):.0f} KiB, bare window "
      f"{med(bare_kb):.0f} KiB; median ratio of the pairs {med(memory):.3f} (goal <= 1.05)")
PY
