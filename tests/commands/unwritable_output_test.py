#!/usr/bin/env python3
"""Every command and every form of output it has, against output that cannot be written: standard
output on a full disk (/dev/full) and closed (as `>&-` leaves it), standard error on a full disk,
and a file output past a file-size limit (RLIMIT_FSIZE, `ulimit -f`), which fails a write as a
full disk does. Each must
exit 2 and say why on standard error, naming the stream or the file, and leave nothing
half-written: a file it replaces keeps its old bytes and no temporary stays behind.

    unwritable_output_test.py KORRIDON_MAP SPRITE_SHEET EXAMPLES_FOLDER
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

tool, sheet, examples = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []

FULL = "No space left on device"
CLOSED = "Bad file descriptor"
TOO_LARGE = "File too large"

# What each row needs in its folder, made once per run.
CLEAN = open(os.path.join(examples, "maze.txt"), "rb").read()
assert len(CLEAN) == 364, "the example level is no longer a written-form map"
CHANGED = bytearray(CLEAN)
CHANGED[0:1] = b"$" if CHANGED[0:1] != b"$" else b"#"
CHANGED = bytes(CHANGED)
# A level with a diagnostic: one unknown cell byte, which normalize writes as empty.
ODD = CLEAN[:1] + b"x" + CLEAN[2:]
# A level whose read is cut short: the commands that go on with it say so on standard error.
LONG = b"#" + CLEAN
MANY = 300  # files whose SARIF report is far larger than a stream's buffer


def make_folder(root):
    def put(name, data):
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    put("clean.txt", CLEAN)
    put("other.txt", CHANGED)
    put("odd.txt", ODD)
    put("long.txt", LONG)
    shutil.copy(sheet, os.path.join(root, "sprite.bmp"))
    for i in range(MANY):
        put(f"many{i:03}.txt", ODD)
    subprocess.run([tool, "export", "clean.txt", "-o", "level.tmx"], cwd=root, check=True)
    with open(os.path.join(root, "sheet.png"), "wb") as f:
        subprocess.run([tool, "sheet", "preview", "sprite.bmp", "-o", "-", "--scale", "1"],
                       cwd=root, check=True, stdout=f)


MANY_FILES = [f"many{i:03}.txt" for i in range(MANY)]

# Commands whose standard output is what they make, or holds their lines.
STREAM_ROWS = [
    ["--help"],
    ["--version"],
    ["sheet", "--help"],
    ["check", "--help"],
    ["sheet", "convert", "--help"],
    ["check", "clean.txt"],
    ["check", "odd.txt"],
    ["check", "--quiet", "odd.txt"],
    ["check", "--format=json", "odd.txt"],
    ["check", "--format=sarif", "odd.txt"],
    ["check", "--format=github", "odd.txt"],
    ["check", "--format=gitlab", "odd.txt"],
    ["check", "--format=sarif"] + MANY_FILES,
    ["check"] + MANY_FILES,
    ["normalize", "--check", "odd.txt"],
    ["normalize", "--check", "--format=sarif", "odd.txt"],
    ["normalize", "--check", "--format=json"] + MANY_FILES,
    ["render", "clean.txt", "-o", "-"],
    ["import", "level.tmx", "-o", "-"],
    ["diff", "clean.txt", "other.txt"],
    ["diff", "clean.txt", "clean.txt"],
    ["merge", "clean.txt", "clean.txt", "other.txt", "-o", "-"],
    ["merge", "clean.txt", "clean.txt", "other.txt", "-o", "-", "--png", "out.png"],
    ["sheet", "check", "sprite.bmp"],
    ["sheet", "preview", "sprite.bmp", "-o", "-"],
    ["sheet", "convert", "sheet.png", "-o", "-"],
]

# Commands told to write a file by a name that leads to their standard output: the error names it
# as it was given.
NAMED_STREAM_ROWS = [
    ["render", "clean.txt", "-o", "/dev/stdout"],
    ["sheet", "preview", "sprite.bmp", "-o", "/dev/stdout"],
    ["sheet", "convert", "sheet.png", "-o", "/dev/stdout"],
]

# Commands that write a file: the file the limit stops, and the text of the error.
FILE_ROWS = [
    (["render", "clean.txt", "-o", "out.png"], "out.png", "cannot write"),
    (["render", "clean.txt", "-o", "out.png", "--scale", "16"], "out.png", "cannot write"),
    (["export", "clean.txt", "-o", "out.tmx"], "out.tmx", "cannot write"),
    (["export", "clean.txt", "-o", "out.tmj"], "out.tmj", "cannot write"),
    (["export", "clean.txt", "-o", "out.tmx", "--tileset", "out.tsx"], "out.tsx", "cannot write"),
    (["import", "level.tmx", "-o", "out.txt"], "out.txt", "cannot save"),
    (["normalize", "odd.txt"], "odd.txt", "cannot save"),
    (["merge", "clean.txt", "clean.txt", "other.txt", "-o", "out.txt"], "out.txt", "cannot save"),
    (["merge", "clean.txt", "odd.txt", "other.txt"], "odd.txt", "cannot save"),
    (["merge", "clean.txt", "clean.txt", "other.txt", "-o", "-", "--png", "out.png"], "out.png",
     "cannot write"),
    (["diff", "clean.txt", "other.txt", "--png", "out.png"], "out.png", "cannot write"),
    (["sheet", "preview", "sprite.bmp", "-o", "out.png"], "out.png", "cannot write"),
    (["sheet", "convert", "sheet.png", "-o", "out.bmp"], "out.bmp", "cannot write"),
]


# Commands whose message on standard error is part of what they tell: with standard error on a full
# disk the message is lost, so the run cannot pass for one that went well.
STDERR_ROWS = [
    ["render", "long.txt", "-o", "out.png"],
    ["diff", "clean.txt", "long.txt"],
    ["check", "missing.txt"],
    ["sheet", "check", "missing.bmp"],
]


def fail(row, form, text):
    failures.append(f"{' '.join(row)[:80]} [{form}]: {text}")
    print("FAIL:", failures[-1], file=sys.stderr)


def snapshot(root):
    state = {}
    for name in os.listdir(root):
        with open(os.path.join(root, name), "rb") as f:
            state[name] = f.read()
    return state


def run(row, root, stdout, limit=None, close_stdout=False):
    def child():
        # As a shell leaves it; the tool must ignore SIGXFSZ itself.
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if close_stdout:
            os.close(1)
    return subprocess.run([tool] + row, cwd=root, stdout=stdout, stderr=subprocess.PIPE,
                          preexec_fn=child, env=dict(os.environ, LC_ALL="C"))


def expect(row, form, result, line):
    said = result.stderr.decode("utf-8", "replace")
    if result.returncode != 2:
        fail(row, form, f"exit {result.returncode}, not 2; said {said!r}")
    elif said.splitlines().count(line) != 1:
        fail(row, form, f"said {said!r}, not the line {line!r} once")


with tempfile.TemporaryDirectory() as root:
    make_folder(root)
    before = snapshot(root)
    for row in STREAM_ROWS:
        with open("/dev/full", "wb") as full:
            result = run(row, root, full)
        expect(row, "/dev/full", result, f"korridon-map: standard output: cannot write: {FULL}")
        result = run(row, root, None, close_stdout=True)
        expect(row, ">&-", result, f"korridon-map: standard output: cannot write: {CLOSED}")
        # An output file named beside a stream that failed is either whole or not there.
        after = snapshot(root)
        for name in set(after) - set(before):
            if name != "out.png" or not after[name].startswith(b"\x89PNG"):
                fail(row, "stream", f"left {name} behind")
            os.unlink(os.path.join(root, name))
        if snapshot(root) != before:
            fail(row, "stream", "changed a file of the folder")
            make_folder(root)
    for row in NAMED_STREAM_ROWS:
        with open("/dev/full", "wb") as full:
            result = run(row, root, full)
        expect(row, "/dev/full", result, f"korridon-map: /dev/stdout: cannot write: {FULL}")
    for row in STDERR_ROWS:
        with open("/dev/full", "wb") as full:
            result = subprocess.run([tool] + row, cwd=root, stdout=subprocess.DEVNULL,
                                    stderr=full, env=dict(os.environ, LC_ALL="C"))
        if result.returncode != 2:
            fail(row, "2>/dev/full", f"exit {result.returncode}, not 2")
        for name in set(snapshot(root)) - set(before):
            os.unlink(os.path.join(root, name))
    for row, target, verb in FILE_ROWS:
        # Past no byte, then in the middle of the file; an output already there, and one not.
        for limit in (0, 200):
            for existing in (False, True):
                if existing and target not in before:
                    with open(os.path.join(root, target), "wb") as f:
                        f.write(b"the old bytes\n")
                state = snapshot(root)
                result = run(row, root, subprocess.DEVNULL, limit=limit)
                form = f"ulimit -f {limit} bytes" + (", over a file" if existing else "")
                expect(row, form, result, f"korridon-map: {target}: {verb}: {TOO_LARGE}")
                if snapshot(root) != state:
                    fail(row, form, "the folder changed: " + ", ".join(
                        sorted(set(snapshot(root)) ^ set(state)) or ["a file's bytes"]))
                for name in set(snapshot(root)) - set(before):
                    os.unlink(os.path.join(root, name))
                if snapshot(root) != before:
                    make_folder(root)

if failures:
    print(f"{len(failures)} failed", file=sys.stderr)
    sys.exit(1)
runs = 2 * len(STREAM_ROWS) + len(NAMED_STREAM_ROWS) + len(STDERR_ROWS) + 4 * len(FILE_ROWS)
print(f"{runs} runs against output that cannot be written")
