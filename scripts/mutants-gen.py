#!/usr/bin/env python3
"""Faults made by rule from the source, not chosen by the people who wrote the tests.

    scripts/mutants-gen.py [--seed N] [--per-room K] [--rooms R,R] [--workers W] [--jobs J]
                           [--work DIR] [--list] [--table REGEX]

Every line of every room's C++ sources is scanned for the places a rule applies to: a comparison
or equality turned (== and !=, < and <=, > and >=), && and || swapped, a ! dropped, a whole-number
constant moved by one, a return, break or continue removed, and an if's condition forced true or
false (which also drops a checked call's result). Each room's list is sampled with the seed, so
one seed names one set of mutants whatever the machine. With --list the sample is printed as rows
of tests/mutants.tsv and nothing is built.

With --table, the rows of tests/mutants.tsv whose file, text or fault matches REGEX run instead
of a sample, in the same copies (the rows written down from a sample begin their fault with
"by rule:", so --table 'by rule' runs those again).

Otherwise each mutant is put alone into one of W copies of the tree, built as CI builds
(RelWithDebInfo, warnings as errors) and run against everything ctest runs in CI (the
window-manager tests, the transcripts and the ctest-only scripts among them, all but the one
SKIPPED_TESTS names, which says why), stopping at the
first failure. A mutant that does not build is counted apart: it is no fault a user could meet.
A surviving mutant that is a row of tests/mutants.tsv marked "equivalent: WHY" counts as
equivalent, one marked "sanitizer: WHY" as killed (only the test command's AddressSanitizer build
or its fuzzers catch it, an overread that the build of a mutant run lets pass), one marked
"unreachable: WHY" (it differs only where the system fails in a way no test
can arrange for that call: fstat on an open descriptor, a malloc inside the C library) as
unreachable; both are left out of the rate. The kill rate is killed / (killed + survived), by room; the survivors are printed as
table rows, ready to be closed by a test or written down as equivalent. Exit status 1 when one
survived, 2 on an error.

W copies build with J jobs each (default 3 × 2: the machine is shared). The copies stay in WORK
(default /tmp/korridon-mutants-gen) between runs, so a second run builds only what changed.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The rooms are the modules of modules.txt, lowest first: a line's first word is its name.
with open(os.path.join(REPO, "modules.txt"), encoding="utf-8") as modules:
    ROOMS = [line.split()[0] for line in modules if line.strip() and not line.startswith("#")]
TABLE = os.path.join(REPO, "tests", "mutants.tsv")
# The one test of CI's that a mutant does not run: it builds the whole tree once more, from a copy,
# as an ordinary user, and then runs the installed korridon-map's --version and one render. That
# build took more processor time than every other test of a mutant together, and it can tell a
# mutant apart only where the mutant's own build (counted apart when it fails) or the tests of
# --version and render already do.
SKIPPED_TESTS = "^Readme\\.RecipesWorkAsWritten$"
# The most one mutant's tests may take, all of them: far above a whole run's minute or two.
CTEST_SECONDS = 600

COMPARISONS = [(" == ", " != "), (" != ", " == "), (" < ", " <= "), (" <= ", " < "),
               (" > ", " >= "), (" >= ", " > "), (" && ", " || "), (" || ", " && ")]


def code_part(line):
    """The line with string and character literals blanked and a trailing // comment cut, so
    that the rules see only code; positions stay those of the line."""
    out = []
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c in "\"'":
            quote = c
            out.append(c)
            i += 1
            while i < n and line[i] != quote:
                if line[i] == "\\" and i + 1 < n:
                    out.append("  ")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            if i < n:
                out.append(quote)
                i += 1
            continue
        if line.startswith("//", i):
            break
        out.append(c)
        i += 1
    return "".join(out).ljust(n)


def skipped(stripped):
    return (not stripped or stripped.startswith(("//", "#", "*", "/*", "static_assert")) or
            "constexpr const char" in stripped)


def mutants_of_line(line):
    """(replacement line, rule) for each rule that applies to one line."""
    code = code_part(line)
    stripped = code.strip()
    if skipped(line.strip()):
        return []
    found = []
    for old, new in COMPARISONS:
        start = 0
        while (at := code.find(old, start)) >= 0:
            # "a < b" of a template or a stream shift has no spaces on both sides in our style,
            # so a spaced operator is a comparison.
            found.append((line[:at] + new + line[at + len(old):],
                          f"'{old.strip()}' turned to '{new.strip()}'"))
            start = at + len(old)
    for m in re.finditer(r"(?<![\w.])(\d+)(?![\w.'])", code):
        value = int(m.group(1))
        if "[" in code[:m.start()] and "]" in code[m.end():] and "=" not in code:
            continue  # an array's size: the build catches it or it changes nothing seen
        for moved in (value + 1, value - 1):
            if moved >= 0:
                found.append((line[:m.start()] + str(moved) + line[m.end():],
                              f"the constant {value} moved to {moved}"))
                break
    for m in re.finditer(r"(?<![\w!=])!(?!=)", code):
        found.append((line[:m.start()] + line[m.end():], "a '!' dropped"))
    if re.fullmatch(r"(return\b.*|break|continue);", stripped):
        indent = line[:len(line) - len(line.lstrip())]
        found.append((indent + ";" if not stripped.startswith("return") or stripped == "return;"
                      else indent + "/* " + stripped + " */",
                      f"'{stripped.split()[0].rstrip(';')}' removed"))
    m = re.fullmatch(r"(\s*(?:\}\s*else\s+)?if\s*)\((.*)\)(\s*\{)\s*", code)
    if m and balanced(m.group(2)):
        head, tail = m.group(1), m.group(3)
        body = line[len(head) + 1:len(line.rstrip()) - len(tail) - 1]
        if ";" not in body:  # an if with an initialiser keeps it
            found.append((f"{head}(true){tail}", "the condition forced true"))
            found.append((f"{head}(false){tail}", "the condition forced false"))
    return found


def balanced(text):
    depth = 0
    for c in text:
        depth += c == "("
        depth -= c == ")"
        if depth < 0:
            return False
    return depth == 0


def generate(room):
    """Every mutant of one room: (file, text, replacement, fault), text unique in its file."""
    result = []
    folder = os.path.join(REPO, room)
    for name in sorted(os.listdir(folder)):
        # The screenshot helper makes the picture of the README by hand and is not installed.
        if not name.endswith(".cpp") or name == "screenshot_main.cpp":
            continue
        rel = f"{room}/{name}"
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        lines = text.split("\n")
        for n, line in enumerate(lines):
            for new, rule in mutants_of_line(line):
                # The line, with as many lines after it as make it occur once, so that the row
                # follows the code as it moves.
                k = n + 1
                while text.count("\n".join(lines[n:k])) > 1 and k < len(lines):
                    k += 1
                old = "\n".join(lines[n:k])
                # The table writes a line end as \n and a tab as \t, so it cannot hold those two
                # escapes of the source itself; such a line is left to the hand-written rows.
                if text.count(old) != 1 or "\\n" in old or "\\t" in old:
                    continue
                repl = "\n".join([new] + lines[n + 1:k])
                result.append((rel, old, repl, f"{rule} (line {n + 1})"))
    return result


def escape(text):
    return text.replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t")


def table_rows(pattern):
    """The rows of tests/mutants.tsv that pattern matches, as mutants."""
    rows = []
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if line.startswith("#") or len(fields) < 4:
                continue
            if any(re.search(pattern, field) for field in (fields[0], fields[1], fields[3])):
                rows.append((fields[0], unescape(fields[1]), unescape(fields[2]), fields[3]))
    return rows


def read_table():
    """The rows of tests/mutants.tsv by (file, text, replacement): the fault and its mark."""
    rows = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) >= 4:
                rows[(fields[0], unescape(fields[1]), unescape(fields[2]))] = (
                    fields[4] if len(fields) == 5 else "")
    return rows


def copy_tree(dest):
    names = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           cwd=REPO, check=True, capture_output=True).stdout.decode().split("\0")
    for name in names:
        source, target = os.path.join(REPO, name), os.path.join(dest, name)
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


def kill_session(sid):
    """Kills every process of the session sid (a test may put its children in process groups
    of their own, but not in another session without saying so)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[3]) == sid:  # after the name: state, ppid, pgrp, session
                os.kill(int(entry), signal.SIGKILL)
        except (OSError, IndexError, ValueError):
            pass


class Worker:
    def __init__(self, work, index, jobs):
        self.root = os.path.join(work, f"w{index}")
        self.src = os.path.join(self.root, "src")
        self.build = os.path.join(self.root, "build")
        self.home = os.path.join(self.root, "home")
        self.jobs = jobs
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                        CCACHE_BASEDIR=self.root, CCACHE_NOHASHDIR="true")

    def prepare(self):
        os.makedirs(self.src, exist_ok=True)
        copy_tree(self.src)
        if not os.path.isfile(os.path.join(self.build, "build.ninja")):
            launcher = ([f"-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                         f"-DCMAKE_C_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else [])
            subprocess.run(["cmake", "-S", self.src, "-B", self.build, "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DKORRIDON_WERROR=ON",
                            "-DKORRIDON_BUILD_BENCH=OFF"] + launcher, check=True,
                           env=self.env, capture_output=True)
        if not self.ninja():
            raise RuntimeError(f"the unchanged copy in {self.src} does not build")
        failed = self.ctest()
        if failed:
            raise RuntimeError(f"the unchanged copy in {self.src} fails {failed}")

    def ninja(self):
        return subprocess.run(["ninja", "-C", self.build, "-j", str(self.jobs)], env=self.env,
                              capture_output=True).returncode == 0

    def ctest(self):
        """"" when every test passes, else the first that failed."""
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        # In a session of its own, so that whatever a mutant leaves running is killed with it: a
        # korridon-map that a mutant sends into a loop outlives ctest's timeout of the test that
        # started it, holding the pipe ctest waits on.
        proc = subprocess.Popen(["ctest", "--test-dir", self.build, "-j", str(self.jobs),
                                 "--stop-on-failure", "--timeout", "120", "--output-on-failure",
                                 "-E", SKIPPED_TESTS],
                                env=dict(self.env, HOME=self.home), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace",
                                start_new_session=True)
        timed_out = False
        try:
            stdout, _ = proc.communicate(timeout=CTEST_SECONDS)
        except subprocess.TimeoutExpired:
            timed_out, stdout = True, ""
        kill_session(proc.pid)
        proc.wait()
        if timed_out:
            return "ctest: killed after %d s" % CTEST_SECONDS
        if proc.returncode == 0:
            return ""
        m = re.search(r"Test +#\d+: (\S+) \.+\**(?:Failed|\*\*\*Failed|Subprocess|Timeout|"
                      r"Exception|Not Run)", stdout)
        if m:
            return m.group(1)
        m = re.search(r"\d+ - (\S+) \(", stdout)
        return m.group(1) if m else "ctest " + (stdout.strip().splitlines() or [""])[-1][:60]

    def run(self, mutant):
        file, old, new, _ = mutant
        path = os.path.join(self.src, file)
        with open(path, encoding="utf-8") as f:
            original = f.read()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original.replace(old, new, 1))
            if not self.ninja():
                return "does not build", ""
            by = self.ctest()
            return ("killed", by) if by else ("survived", "")
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seed", type=int, default=29)
    parser.add_argument("--per-room", type=int, default=20)
    parser.add_argument("--rooms", default=",".join(ROOMS))
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--work", default="/tmp/korridon-mutants-gen")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--table")
    parser.add_argument("--copy-tree", metavar="DIR",
                        help="only copy the files git knows into DIR, as each worker's copy is made")
    args = parser.parse_args()
    if args.copy_tree is not None:
        copy_tree(args.copy_tree)
        return 0

    rooms = args.rooms.split(",")
    sample = []
    counts = {}
    for room in rooms:
        if room not in ROOMS:
            print(f"mutants-gen.py: unknown room '{room}'", file=sys.stderr)
            return 2
        every = generate(room)
        counts[room] = len(every)
        rng = random.Random(f"{args.seed}:{room}")
        sample += rng.sample(every, min(args.per_room, len(every)))
    if args.table is not None:
        sample = table_rows(args.table)
        for file, old, _, _ in sample:
            with open(os.path.join(REPO, file), encoding="utf-8") as f:
                if f.read().count(old) != 1:
                    print(f"mutants-gen.py: {file} no longer holds once: {old[:60]!r}",
                          file=sys.stderr)
                    return 2
    if args.list:
        for file, old, new, fault in sample:
            print(f"{file}\t{escape(old)}\t{escape(new)}\t{fault}")
        return 0

    table = read_table()
    workers = [Worker(args.work, i, args.jobs) for i in range(args.workers)]
    start = time.time()
    print(f"mutants-gen.py: building {len(workers)} copies", file=sys.stderr)
    errors = []

    def prepare(w):
        try:
            w.prepare()
        except (RuntimeError, subprocess.CalledProcessError) as e:
            errors.append(str(e))

    threads = [threading.Thread(target=prepare, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        print("mutants-gen.py: " + "; ".join(errors), file=sys.stderr)
        return 2

    results = [None] * len(sample)
    lock = threading.Lock()
    queue = list(range(len(sample)))
    done = [0]

    def work(w):
        while True:
            with lock:
                if not queue:
                    return
                i = queue.pop(0)
            result, by = w.run(sample[i])
            file, old, new, fault = sample[i]
            mark = table.get((file, old, new))
            if result == "survived" and mark.startswith("sanitizer: "):
                # Killed where the test command builds with the sanitizers or fuzzes, which a
                # mutant run does not.
                result, by = "killed", "the sanitizer or fuzz build, by the table"
            elif result == "survived" and mark:
                result = mark.split(":")[0]
            with lock:
                results[i] = (result, by)
                done[0] += 1
                print(f"{done[0]:3d}/{len(sample)} {result:13s} {file}: {fault}"
                      + (f" [{by}]" if by else ""), file=sys.stderr, flush=True)

    threads = [threading.Thread(target=work, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.time() - start

    os.makedirs(args.work, exist_ok=True)
    with open(os.path.join(args.work, "results.tsv"), "w", encoding="utf-8") as out:
        out.write("file\tresult\tby\ttext\treplacement\tfault\n")
        for (file, old, new, fault), (result, by) in zip(sample, results):
            out.write(f"{file}\t{result}\t{by or '-'}\t{escape(old)}\t{escape(new)}\t{fault}\n")

    drawn = (f"the table's rows matching '{args.table}'" if args.table is not None else
             f"seed {args.seed}, {args.per_room} a room")
    print(f"{drawn}; {len(sample)} mutants in {int(elapsed // 60)} min {int(elapsed % 60)} s "
          f"with {len(workers)} copies of -j {args.jobs}\n")
    print(f"{'room':10s} {'made':>5s} {'run':>4s} {'killed':>6s} {'survived':>8s} "
          f"{'equiv':>5s} {'unreach':>7s} {'no build':>8s} {'rate':>6s}")
    total = {"killed": 0, "survived": 0}
    for room in rooms:
        got = [r for (f, *_), (r, _) in zip(sample, results) if f.startswith(room + "/")]
        k, s = got.count("killed"), got.count("survived")
        total["killed"] += k
        total["survived"] += s
        rate = f"{100 * k / (k + s):5.1f}%" if k + s else "    -"
        print(f"{room:10s} {counts[room]:5d} {len(got):4d} {k:6d} {s:8d} "
              f"{got.count('equivalent'):5d} {got.count('unreachable'):7d} "
              f"{got.count('does not build'):8d} {rate:>6s}")
    k, s = total["killed"], total["survived"]
    if k + s:
        print(f"{'all':10s} {'':5s} {len(sample):4d} {k:6d} {s:8d} {'':5s} {'':7s} {'':8s} "
              f"{100 * k / (k + s):5.1f}%")
    survivors = [m for m, (r, _) in zip(sample, results) if r == "survived"]
    if survivors:
        print("\nSurvivors, as rows of tests/mutants.tsv:")
        for file, old, new, fault in survivors:
            print(f"{file}\t{escape(old)}\t{escape(new)}\t{fault}")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
