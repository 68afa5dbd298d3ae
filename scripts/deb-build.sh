#!/usr/bin/env bash
# Builds the Debian package from a source tree as a distribution would: Debian's own compiler and
# linker flags (dpkg-buildflags, all hardening on), nothing but the programs built, the games
# layout (programs in /usr/games), stripped. Used by package-test.sh on the working tree and by
# release.sh on the release tarball.
#   scripts/deb-build.sh SOURCE WORK OUT [CMAKE_ARGUMENT]...
# WORK is made afresh for the build tree; the .deb lands in OUT (made when missing). Paths under WORK and SOURCE are
# mapped to "." in the binaries, so where the build ran leaves no trace in the package.
set -euo pipefail
if (($# < 3)); then
    echo "usage: $0 SOURCE WORK OUT [CMAKE_ARGUMENT]..." >&2
    exit 2
fi
source_dir=$(cd "$1" && pwd)
work=$2
out=$3
shift 3

rm -rf "$work"
mkdir -p "$work" "$out"
work=$(cd "$work" && pwd)
out=$(cd "$out" && pwd)

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags+=" -ffile-prefix-map=$source_dir=. -ffile-prefix-map=$work=."
ldflags=$(dpkg-buildflags --get LDFLAGS)

CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S "$source_dir" -B "$work/tree" -G Ninja \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
    -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF -DKORRIDON_BUILD_FUZZ=OFF \
    "$@" >/dev/null
if ! cmake --build "$work/tree" -j "${KORRIDON_JOBS:-$(nproc)}" >"$work/build.log" 2>&1; then
    echo "deb-build.sh: the build failed:" >&2
    tail -n 80 "$work/build.log" >&2
    exit 1
fi
if ! (cd "$work/tree" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1; then
    echo "deb-build.sh: cpack failed:" >&2
    cat "$work/cpack.log" >&2
    exit 1
fi
mv "$work"/cpack/*.deb "$out"/
