#!/usr/bin/env bash
# Makes the release of the commit checked out: the source tarball korridon-editor-VERSION.tar.gz
# straight from git, and the Debian package built from that tarball alone. The same commit gives
# byte-identical files: every time stamp is the last commit's (SOURCE_DATE_EPOCH), gzip stores
# no name or time, and the build's paths are mapped out of the binaries. Refuses a working tree
# with changes that are not committed, as the files would not be what the commit holds.
#   KORRIDON_MAINTAINER='Name <address>' [KORRIDON_HOMEPAGE=https://...] \
#   [KORRIDON_BUG_TRACKER=https://...] scripts/release.sh [OUT]      (OUT: build-release/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-release}
"$root/scripts/deps.sh" build app package

if [[ -n $(git -C "$root" status --porcelain) ]]; then
    echo "release.sh: the working tree has changes that are not committed; commit them first:" >&2
    git -C "$root" status --short >&2
    exit 1
fi
if [[ -z ${KORRIDON_MAINTAINER:-} ]]; then
    echo "release.sh: set KORRIDON_MAINTAINER to the package's maintainer, 'Name <address>'" >&2
    exit 2
fi

version=$(sed -n 's/^project(korridon_editor VERSION \([0-9][0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || { echo "release.sh: no project version in CMakeLists.txt" >&2; exit 1; }
name=korridon-editor-$version
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/work
rm -rf "$work" "$out/$name.tar.gz" "$out"/korridon-editor_"$version"_*.deb
mkdir -p "$work"

# git archive stamps every entry with the commit's time; -n keeps gzip's header free of the
# file's name and time.
git -C "$root" archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"

tar -xzf "$out/$name.tar.gz" -C "$work"
args=("-DKORRIDON_MAINTAINER=$KORRIDON_MAINTAINER")
[[ -z ${KORRIDON_HOMEPAGE:-} ]] || args+=("-DKORRIDON_HOMEPAGE=$KORRIDON_HOMEPAGE")
[[ -z ${KORRIDON_BUG_TRACKER:-} ]] || args+=("-DKORRIDON_BUG_TRACKER=$KORRIDON_BUG_TRACKER")
"$root/scripts/deb-build.sh" "$work/$name" "$work/build" "$out" "${args[@]}"
rm -rf "$work"

cd "$out"
sha256sum "$name.tar.gz" korridon-editor_"$version"_*.deb
