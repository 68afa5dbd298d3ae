#!/usr/bin/env bash
# Builds the Debian package in a folder of its own (Release, no tests), unpacks it into a fresh
# root folder and checks it as a level designer's machine would see it: the control fields and
# dependencies, the file list, the desktop entry, the metainfo, the man pages and icons, and the
# installed korridon-map run from the unpacked root, sprite sheet found beside it.
#   scripts/package-test.sh            (BUILD_ROOT=... to build elsewhere than build-test/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_ROOT:-$root/build-test}/package
"$root/scripts/deps.sh" build app package

problems=0
fail() {
    echo "package test: $*" >&2
    problems=$((problems + 1))
}
finish() {
    if ((problems == 0)); then
        echo "package test: PASS"
        exit 0
    fi
    echo "package test: FAIL ($problems problem(s))"
    exit 1
}

cmake -S "$root" -B "$build/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIDON_BUILD_TESTS=OFF \
    -DKORRIDON_BUILD_BENCH=OFF -DKORRIDON_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build/tree" -j "$(nproc)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/tree/CMakeCache.txt")

# A package left from an earlier run must not stand in for this one.
rm -rf "$build/out" "$build/root" "$build/run"
(cd "$build/tree" && cpack -G DEB -B "$build/out" >/dev/null)
debs=("$build"/out/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
    fail "expected one .deb in $build/out, found: ${debs[*]}"
    finish
fi
deb=${debs[0]}

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == korridon-editor ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', the project is $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
    fail "Architecture is '$(field Architecture)'"
for name in Maintainer Section Description; do
    [[ -n $(field "$name") ]] || fail "the control file has no $name"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

# Depends: the libraries both programs link (found by dpkg-shlibdeps: Qt for the editor, libpng
# for korridon-map) and what the editor loads at run time.
depends=$(field Depends)
for pkg in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpng16-16 \
    libpugixml1v5 zlib1g libzstd1 qt6-translations-l10n qt6-qpa-plugins; do
    [[ ", $depends," == *", $pkg"[\ ,]* ]] || fail "Depends lacks $pkg: $depends"
done
# Every dependency is met on this machine, which has what the build needs: a misspelt name or a
# version newer than Debian's shows up here rather than on the designer's machine.
IFS=, read -ra relations <<<"$depends"
for relation in "${relations[@]}"; do
    read -r name op wanted <<<"${relation//[()]/ }"
    have=$(dpkg-query -W -f='${db:Status-Status} ${Version}\n' "$name" 2>/dev/null |
        sed -n 's/^installed //p' | head -n 1) || have=
    if [[ -z $have ]]; then
        fail "the dependency $name is not a package installed here"
        continue
    fi
    [[ -z ${op:-} ]] || dpkg --compare-versions "$have" "$op" "$wanted" ||
        fail "the dependency $relation is not met by $name $have"
done

# The file list, exactly: a file installed by mistake shows up here as well as a missing one.
dpkg-deb -x "$deb" "$build/root"
r=$build/root
expected=(
    usr/bin/korridon-editor
    usr/bin/korridon-map
    usr/share/applications/korridon-editor.desktop
    usr/share/bash-completion/completions/korridon-map
    usr/share/icons/hicolor/scalable/apps/korridon-editor.svg
    usr/share/korridon-editor/sprite.bmp
    usr/share/korridon-editor/tiled/korridon.js
    usr/share/man/man1/korridon-editor.1.gz
    usr/share/man/man1/korridon-map.1.gz
    usr/share/metainfo/org.korridon.editor.metainfo.xml
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/korridon-editor.png")
done
for level in "$root"/examples/*.txt; do
    expected+=("usr/share/korridon-editor/examples/$(basename "$level")")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$r" && find . ! -type d | sed 's|^\./||' | sort) ||
    fail "the file list differs from the expected one (< expected, > in the package)"

# The shipped data are the repository's own, the sheet as a real file rather than the link
# examples/ holds.
cmp -s "$root/assets/sprite.bmp" "$r/usr/share/korridon-editor/sprite.bmp" ||
    fail "the installed sprite.bmp is not assets/sprite.bmp"
[[ ! -L $r/usr/share/korridon-editor/sprite.bmp ]] || fail "the installed sprite.bmp is a link"
for level in "$root"/examples/*.txt; do
    cmp -s "$level" "$r/usr/share/korridon-editor/examples/$(basename "$level")" ||
        fail "the installed $(basename "$level") differs from examples/"
done

for program in korridon-editor korridon-map; do
    exe=$r/usr/bin/$program
    [[ -x $exe ]] || { fail "$program is not executable"; continue; }
    kind=$(file -b "$exe")
    [[ $kind == ELF*executable* && $kind == *", stripped"* ]] ||
        fail "$program is not a stripped ELF executable: $kind"
    if missing=$(ldd "$exe" | grep 'not found'); then
        fail "$program needs libraries the system lacks: $missing"
    fi
done

for size in "${sizes[@]}"; do
    icon=$r/usr/share/icons/hicolor/${size}x${size}/apps/korridon-editor.png
    [[ -f $icon ]] || continue
    [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
        fail "the ${size}x$size icon is $(file -b "$icon")"
done

for page in korridon-editor korridon-map; do
    man=$r/usr/share/man/man1/$page.1.gz
    [[ -f $man ]] || continue
    gzip -t "$man" || fail "$page.1.gz is not a sound gzip file"
    gzip -dc "$man" | grep -q "^\.TH ${page^^} 1 .*\"$page $version\"" ||
        fail "$page.1.gz does not head its page $page(1), version $version"
done

# The desktop entry: valid, bilingual, and naming a command and an icon the package holds.
desktop=$r/usr/share/applications/korridon-editor.desktop
if [[ -f $desktop ]]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    key() { sed -n "s/^$1=//p" "$desktop"; }
    for name in 'Name' 'Name\[ru\]' 'Comment' 'Comment\[ru\]' 'Categories'; do
        [[ -n $(key "$name") ]] || fail "the desktop entry has no ${name//\\/}"
    done
    [[ -x $r/usr/bin/$(key Exec) ]] || fail "the desktop entry runs '$(key Exec)', not in usr/bin"
    [[ -f $r/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg ]] ||
        fail "the desktop entry's icon '$(key Icon)' is not installed"
fi

# The metainfo: valid, launching the installed desktop entry, its newest release the package's.
metainfo=$r/usr/share/metainfo/org.korridon.editor.metainfo.xml
if [[ -f $metainfo ]]; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [[ -n $launchable && -f $r/usr/share/applications/$launchable ]] ||
        fail "the metainfo launches '$launchable', not installed"
    release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
    [[ $release == "$version" ]] || fail "the metainfo's newest release is '$release', not $version"
fi

# The installed tool, run from the unpacked root in a folder without a sprite sheet: it must
# find the sheet beside itself, so the picture equals one drawn with that sheet named outright.
map=$r/usr/bin/korridon-map
if [[ -x $map ]]; then
    help=$("$map" --help) || fail "korridon-map --help exits with $?"
    [[ $help == Usage:* ]] || fail "korridon-map --help prints no usage"
    [[ $("$map" --version) == *"$version"* ]] || fail "korridon-map --version does not say $version"

    mkdir -p "$build/run"
    level=$r/usr/share/korridon-editor/examples/maze.txt
    if (cd "$build/run" && "$map" render "$level" -o found.png 2>stderr.txt); then
        [[ ! -s $build/run/stderr.txt ]] ||
            fail "korridon-map render without a local sheet: $(cat "$build/run/stderr.txt")"
        if ! (cd "$build/run" && "$map" render "$level" -o named.png \
            --sprites "$r/usr/share/korridon-editor/sprite.bmp") ||
            ! cmp -s "$build/run/found.png" "$build/run/named.png"; then
            fail "korridon-map render did not draw with the installed sheet"
        fi
    else
        fail "korridon-map render of the installed maze.txt failed"
    fi
fi

finish
