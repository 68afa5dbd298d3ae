#!/usr/bin/env bash
# The README's recipes that run offline, as written: each is the fenced block right after a
# "<!-- recipe: NAME -->" line, and each NAME has its run below, in scratch folders, with HOME
# there too. "without-a-package" builds and installs into ~/.local as an ordinary user (uid
# 65534 when the test runs as root, as in CI) from a copy of the tree, with only the build's
# packages; "pre-commit" commits many levels with the configuration and reads one summary.
#   readme_recipes_test.sh SOURCE_DIR KORRIDON_MAP
set -euo pipefail
source_dir=$(realpath "$1")
tool=$(realpath "$2")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.org
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.org
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE PRE_COMMIT_NO_CONCURRENCY

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

python3 - "$source_dir/README.md" "$scratch/recipes" <<'PY'
import os, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
os.makedirs(sys.argv[2])
marks = re.findall(r"<!-- recipe: ([a-z-]+) -->", text)
found = re.findall(r"<!-- recipe: ([a-z-]+) -->\n```[a-z]*\n(.*?)```\n", text, re.S)
if len(found) != len(marks):
    sys.exit(f"a recipe mark not followed by a fenced block: {marks}")
for name, body in found:
    open(os.path.join(sys.argv[2], name), "w", encoding="utf-8").write(body)
PY

level_rows() {
    python3 -c 'import sys; sys.stdout.write(("-.PC#!$" * 3 + "-.PC#" + "\r\n") * 13)'
}

recipe_pre_commit() {
    local work=$scratch/pre-commit
    mkdir -p "$work/home" "$work/repo/maps"
    cd "$work/repo"
    git init -q .
    cp "$scratch/recipes/pre-commit" .pre-commit-config.yaml
    for i in $(seq -w 1 40); do level_rows >"maps/level$i.txt"; done
    level_rows | tr -d '\n' >maps/broken.txt
    level_rows >notes.txt  # outside maps/: never checked
    git add .
    local status=0 out
    out=$(HOME=$work/home PRE_COMMIT_HOME=$work/cache PATH="$(dirname "$tool"):$PATH" \
        pre-commit run --verbose 2>&1) || status=$?
    ((status != 0)) || fail "pre-commit passed a commit with a broken level: $out"
    grep -q "maps/broken.txt:1:27: warning: " <<<"$out" || fail "the broken level is not named: $out"
    local summaries
    summaries=$(grep -c "files checked" <<<"$out") || true
    [[ $summaries == 1 ]] || fail "a commit of 41 levels printed $summaries summaries: $out"
    grep -q "^41 files checked, 40 clean" <<<"$out" || fail "the summary is not of the 41 levels: $out"
    echo "recipe pre-commit: ok"
}

recipe_without_a_package() {
    local user=$scratch/user
    mkdir -p "$user/home" "$user/src" "$user/run"
    # The tree as a user has it: the files git knows in a checkout, else (an unpacked release, a
    # copy) every file but build folders.
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 tar -cf -) | tar -xf - -C "$user/src"
    else
        tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$user/src"
    fi
    local as_user=()
    if ((EUID == 0)); then
        chown -R 65534:65534 "$user"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    # Four build jobs on a shared machine; the recipe's own commands are unchanged.
    (cd "$user/src" && "${as_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$user/home" \
        CMAKE_BUILD_PARALLEL_LEVEL="${KORRIDON_JOBS:-4}" bash -e "$scratch/recipes/without-a-package") \
        >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "the recipe failed"; }
    # No test package was looked for.
    ! grep -qE '^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR):' "$user/src/build-local/CMakeCache.txt" ||
        fail "the configure looked for GoogleTest or Google Benchmark"
    local bin=$user/home/.local/bin
    [[ -x $bin/korridon-editor && -x $bin/korridon-map ]] || fail "no programs in ~/.local/bin"
    [[ $("$bin/korridon-map" --version | head -n 1) == "korridon-map (korridon-editor) "* ]] ||
        fail "the installed korridon-map gives no version"
    # Run in a folder without a sheet, it draws with the one installed in ~/.local/share.
    (cd "$user/run" && "${as_user[@]}" "$bin/korridon-map" render "$user/src/examples/maze.txt" \
        -o maze.png) || fail "the installed korridon-map does not find its sheet"
    echo "recipe without-a-package: ok"
}

for recipe in "$scratch"/recipes/*; do
    name=$(basename "$recipe")
    runner=recipe_${name//-/_}
    declare -F "$runner" >/dev/null || fail "the README's recipe '$name' has no run in this test"
    "$runner"
done
[[ -f $scratch/recipes/pre-commit && -f $scratch/recipes/without-a-package ]] ||
    fail "the README lost a marked recipe: $(ls "$scratch/recipes")"
