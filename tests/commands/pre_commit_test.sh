#!/usr/bin/env bash
# The repository's pre-commit hooks, run by Debian's pre-commit (try-repo) on a scratch repository
# with a clean level and a broken one: the broken one fails the commit and is named, and
# normalize rewrites it; a team's korridon.toml is then taken by the same hook. korridon-map is found on PATH, from the build.
#   pre_commit_test.sh SOURCE_DIR KORRIDON_MAP
set -euo pipefail
source_dir=$1
tool=$(realpath "$2")
command -v pre-commit >/dev/null || { echo "pre-commit is missing (scripts/deps.sh test)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Nothing of the user's set-up reaches the test, and nothing of the test the user's.
export HOME=$scratch/home XDG_CACHE_HOME=$scratch/cache PRE_COMMIT_HOME=$scratch/pre-commit
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.org
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.org
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
mkdir -p "$HOME"
tool_dir=$(dirname "$tool")
export PATH="$tool_dir:$PATH"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The hooks in a repository of their own, as a user's config would name it; try-repo copies it.
hooks=$scratch/hooks
git init -q "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -qm hooks

work=$scratch/work
git init -q "$work"
mkdir "$work/levels"
python3 - "$work" <<'PY'
import sys
root = sys.argv[1]
row = "-.PC#!$" * 3 + "-.PC#"
clean = (row + "\r\n") * 13
with open(f"{root}/levels/clean.txt", "w", newline="") as f:
    f.write(clean)
# CR-only line ends, as an old Mac editor saves: normalize can rewrite them.
with open(f"{root}/levels/broken.txt", "w", newline="") as f:
    f.write(clean.replace("\r\n", "\r"))
# Not a level: outside the folders the hooks look at, so never checked.
with open(f"{root}/notes.txt", "w") as f:
    f.write("notes, not a level\n")
PY
cd "$work"

# A commit of the clean level alone passes.
git add levels/clean.txt notes.txt
out=$(pre-commit try-repo "$hooks" korridon-map-check 2>&1) || fail "clean commit failed: $out"
grep -q "korridon-map check\.*Passed" <<<"$out" || fail "clean commit not passed: $out"

# With the broken one the commit fails, and the output names it.
git add levels/broken.txt
status=0
out=$(pre-commit try-repo "$hooks" korridon-map-check 2>&1) || status=$?
((status != 0)) || fail "the broken level passed: $out"
grep -q "levels/broken.txt:1:27: warning: line end without LF" <<<"$out" ||
    fail "the broken level is not named: $out"
[[ ${KORRIDON_TEST_VERBOSE:-} ]] && echo "$out"
grep -q "notes.txt" <<<"$out" && fail "a file outside the levels was checked: $out"

# normalize rewrites it, which fails this commit as pre-commit's fixing hooks do; the next passes.
status=0
out=$(pre-commit try-repo "$hooks" korridon-map-normalize 2>&1) || status=$?
((status != 0)) || fail "normalize passed a file it rewrote: $out"
grep -q "levels/broken.txt: normalized" <<<"$out" || fail "normalize did not name the file: $out"
cmp -s levels/broken.txt levels/clean.txt || fail "normalize did not rewrite the level"
git add levels/broken.txt
out=$(pre-commit try-repo "$hooks" korridon-map-check 2>&1) || fail "after normalize: $out"

# A commit of many levels is checked in one run, with one summary, however many cores pre-commit
# would split the files over.
for i in $(seq -w 1 40); do cp levels/clean.txt "levels/many$i.txt"; done
git add levels
out=$(pre-commit try-repo "$hooks" korridon-map-check --verbose 2>&1) || fail "many levels: $out"
summaries=$(grep -c "files checked" <<<"$out") || true
[[ $summaries == 1 ]] || fail "a commit of 42 levels printed $summaries summaries: $out"
grep -q "^42 files checked, 42 clean" <<<"$out" || fail "not all 42 levels in the summary: $out"

# A team's korridon.toml at the top of the repository is taken by the same hook, unchanged.
cat > korridon.toml <<'TOML'
[[rule]]
name = "one-player"
type = "count"
kinds = "P"
exactly = 1
message = "a level has one P"
severity = "error"
TOML
git add korridon.toml
status=0
out=$(pre-commit try-repo "$hooks" korridon-map-check 2>&1) || status=$?
((status != 0)) || fail "a level against the team's rule passed: $out"
grep -q "levels/clean.txt:1:10: error: a level has one P \[one-player\]" <<<"$out" ||
    fail "the team's finding is not named: $out"
echo "pre-commit hooks: ok"
