#!/usr/bin/env bash
# korridon-map as built: it starts without the Tiled libraries, and its export and import run in
# korridon-map-tiled, found from its own folder, with every option and operand as given (an
# operand that begins with '-' included); without the helper beside it, they fail with status 2
# and its name while render still works.
#   tiled_helper_test.sh SOURCE_DIR KORRIDON_MAP
set -euo pipefail
source_dir=$1
tool=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in libpugixml libzstd; do
    ! grep -q "^$library" <<<"$needed" || fail "korridon-map loads $library at start: $needed"
done

cd "$scratch"
cp "$source_dir/examples/maze.txt" ./-maze.txt
sheet=$source_dir/assets/sprite.bmp
"$tool" export -o maze.tmx --sprites "$sheet" --tileset kinds.tsx -- -maze.txt ||
    fail "export through the helper failed"
[[ -s maze.tmx && -s kinds.tsx ]] || fail "export wrote no map or no tileset"
"$tool" import maze.tmx -o - >stdout.txt || fail "import -o - through the helper failed"
cmp -s stdout.txt -- -maze.txt || fail "import -o - wrote another level than the one exported"
tr -d '\r' <./-maze.txt >cut.txt  # LF-only line ends: its read is cut short
status=0
"$tool" import maze.tmx -o cut.txt 2>/dev/null || status=$?
((status == 2)) || fail "import over a map whose read is cut short exited $status, not 2"
"$tool" import --force maze.tmx -o cut.txt || fail "import --force through the helper failed"
cmp -s cut.txt -- -maze.txt || fail "import --force saved another level"

# A copy of the tool alone in a folder: no helper where it looks.
mkdir alone
cp "$tool" alone/korridon-map
status=0
alone/korridon-map export -o lone.tmx --sprites "$sheet" -- -maze.txt 2>stderr.txt || status=$?
((status == 2)) || fail "export without the helper exited $status, not 2"
grep -q "^korridon-map: cannot run .*/korridon-map-tiled for export: " stderr.txt ||
    fail "export without the helper said: $(cat stderr.txt)"
[[ ! -e lone.tmx ]] || fail "export without the helper wrote a map"
alone/korridon-map render -o lone.png --sprites "$sheet" -- -maze.txt ||
    fail "render without the helper failed"
echo PASS
