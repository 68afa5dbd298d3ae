#!/usr/bin/env bash
# Makes the release twice from a fresh clone of the commit checked out, each time from nothing,
# and compares the tarballs and the packages byte for byte; then checks that release.sh refuses
# a working tree with changes. Uncommitted changes of this tree are not part of what it tests.
#   scripts/release-test.sh            (BUILD_ROOT=... to work elsewhere than build-test/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BUILD_ROOT:-$root/build-test}/release
rm -rf "$work"
mkdir -p "$work"
git clone --quiet "$root" "$work/clone"
# Two real builds, each from nothing: no compiler cache may hand the second the first one's objects.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

export KORRIDON_MAINTAINER='Korridon Package Test <package-test@example.org>'
export KORRIDON_HOMEPAGE=https://korridon.example.org/
export KORRIDON_BUG_TRACKER=https://korridon.example.org/issues
for run in one two; do
    "$work/clone/scripts/release.sh" "$work/$run" >/dev/null
done

status=0
for run in one two; do
    (cd "$work/$run" && sha256sum ./*.tar.gz ./*.deb) >"$work/$run.sha256"
    sed "s/^/release test: $run: /" "$work/$run.sha256"
done
if ! cmp -s "$work/one.sha256" "$work/two.sha256"; then
    echo "release test: the two releases differ" >&2
    command -v diffoscope >/dev/null || echo "release test: (diffoscope would show where)" >&2
    status=1
fi
if (($(wc -l <"$work/one.sha256") != 2)); then
    echo "release test: expected a tarball and a package, made: $(cat "$work/one.sha256")" >&2
    status=1
fi

echo "a change not committed" >>"$work/clone/README.md"
if "$work/clone/scripts/release.sh" "$work/dirty" >/dev/null 2>&1; then
    echo "release test: release.sh ran on a working tree with changes" >&2
    status=1
elif [[ -n $(find "$work/dirty" -name '*.tar.gz' 2>/dev/null) ]]; then
    echo "release test: release.sh refused the changed tree but left a tarball" >&2
    status=1
fi

((status == 0)) && echo "release test: PASS (two releases byte-identical)"
exit "$status"
