#!/usr/bin/env bash
# Checks the licence, REUSE and NEWS.md; builds the Debian package in a folder of its own as a
# distribution would (scripts/deb-build.sh), unpacks it into a fresh root folder and checks it as
# Debian and a level designer's machine would see it: lintian, the control fields and
# dependencies, the file list, copyright and changelog, hardening, the desktop entry, the metainfo,
# the man pages and icons, the installed korridon-map run from the unpacked root with the sprite
# sheet found beside it and its export and import run by its helper, and the editor started on Wayland under a headless weston. Then an
# install with a packager's other folders (bin/, data in share/games), and last, the release made
# twice from a clone must give the same bytes (scripts/release-test.sh).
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

# The licence: MIT, the project's copyright line, the same text REUSE points to; every file
# covered.
mkdir -p "$build"
grep -qx 'MIT License' "$root/LICENSE" || fail "LICENSE is not the MIT licence"
grep -qx 'Copyright (c) [0-9]* The Korridon level editor authors' "$root/LICENSE" ||
    fail "LICENSE lacks the line 'Copyright (c) YEAR The Korridon level editor authors'"
cmp -s "$root/LICENSE" "$root/LICENSES/MIT.txt" || fail "LICENSE and LICENSES/MIT.txt differ"
reuse --root "$root" lint >"$build/reuse.txt" 2>&1 || {
    cat "$build/reuse.txt"
    fail "reuse lint finds the repository not compliant"
}

# Settings a packager gives; the addresses are reserved for examples, so nothing is ever sent.
maintainer='Korridon Package Test <package-test@example.org>'
homepage=https://korridon.example.org/
bugs=https://korridon.example.org/issues
# A package left from an earlier run must not stand in for this one.
rm -rf "$build/out" "$build/root" "$build/run" "$build/shlibdeps"
# Warnings are errors here: Debian's flags (fortify, -O2) warn where the unit tests' build does
# not, as on an unchecked write(). A release from the tarball builds without, for a newer compiler.
"$root/scripts/deb-build.sh" "$root" "$build/work" "$build/out" \
    "-DKORRIDON_MAINTAINER=$maintainer" "-DKORRIDON_HOMEPAGE=$homepage" \
    "-DKORRIDON_BUG_TRACKER=$bugs" -DKORRIDON_WERROR=ON
tree=$build/work/tree
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")

# NEWS.md's newest entry is this version's; its date heads the man pages.
newest=$(sed -n 's/^## \([0-9.]*\) (\([0-9-]*\))$/\1 \2/p' "$root/NEWS.md" | head -n 1)
news=${newest% *} release_date=${newest#* }
[[ $news == "$version" ]] || fail "NEWS.md's newest entry is '$news', the project is $version"

# A packager's ctest and test target in a build without our tests find nothing to run.
ctest --test-dir "$tree" >/dev/null 2>&1 || fail "ctest fails in a build without tests"
cmake --build "$tree" --target test >/dev/null 2>&1 || fail "a build without tests has no test target"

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
[[ $(field Maintainer) == "$maintainer" ]] || fail "Maintainer is '$(field Maintainer)'"
[[ $(field Homepage) == "$homepage" ]] || fail "Homepage is '$(field Homepage)'"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)', not games"
[[ -n $(field Description) ]] || fail "the control file has no Description"
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

# Depends is exactly what dpkg-shlibdeps finds the programs linked against: Qt for the editor,
# libpng for korridon-map, pugixml, zlib and libzstd for its helper of export and import. The xcb platform plugin comes with a library the editor links.
dpkg-deb -x "$deb" "$build/root"
r=$build/root
depends=$(field Depends)
mkdir -p "$build/shlibdeps/debian"
: >"$build/shlibdeps/debian/control"
shlibdeps=$(cd "$build/shlibdeps" && dpkg-shlibdeps -O "$r/usr/games/korridon-editor" \
    "$r/usr/games/korridon-map" "$r/usr/libexec/korridon-editor/korridon-map-tiled" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[[ -n $shlibdeps && $depends == "$shlibdeps" ]] ||
    fail "Depends is '$depends', dpkg-shlibdeps says '$shlibdeps'"
xcb=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | sed 's/:.*//' | head -n 1)
[[ -n $xcb && ", $depends," == *", $xcb "* ]] ||
    fail "the xcb platform plugin's package '$xcb' is not among the Depends: $depends"
# Recommended, as the editor runs without them: Qt's own Russian texts (its dialogs stay in
# English without) and the Wayland platform plugin.
recommends=$(field Recommends)
[[ $recommends == "qt6-translations-l10n, qt6-wayland, bash-completion" ]] || fail "Recommends is '$recommends'"
# Every relation is met on this machine, which has what the build needs: a misspelt name or a
# version newer than Debian's shows up here rather than on the designer's machine.
IFS=, read -ra relations <<<"$depends,$recommends"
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
expected=(
    usr/games/korridon-editor
    usr/games/korridon-map
    usr/libexec/korridon-editor/korridon-map-tiled
    usr/share/applications/korridon-editor.desktop
    usr/share/bash-completion/completions/korridon-map
    usr/share/doc/korridon-editor/changelog.gz
    usr/share/doc/korridon-editor/copyright
    usr/share/doc/korridon-editor/README.md.gz
    usr/share/icons/hicolor/scalable/apps/korridon-editor.svg
    usr/share/korridon-editor/sprite.bmp
    usr/share/korridon-editor/tiled/korridon.js
    usr/share/korridon-editor/tiled/korridon.tiled-project
    usr/share/lintian/overrides/korridon-editor
    usr/share/man/man6/korridon-editor.6.gz
    usr/share/man/man6/korridon-map.6.gz
    usr/share/metainfo/org.korridon.editor.metainfo.xml
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/korridon-editor.png")
done
for level in "$root"/examples/*.txt "$root"/examples/korridon.toml; do
    expected+=("usr/share/korridon-editor/examples/$(basename "$level")")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$r" && find . ! -type d | sed 's|^\./||' | sort) ||
    fail "the file list differs from the expected one (< expected, > in the package)"

# The shipped data are the repository's own, the sheet as a real file rather than the link
# examples/ holds.
cmp -s "$root/assets/sprite.bmp" "$r/usr/share/korridon-editor/sprite.bmp" ||
    fail "the installed sprite.bmp is not assets/sprite.bmp"
[[ ! -L $r/usr/share/korridon-editor/sprite.bmp ]] || fail "the installed sprite.bmp is a link"
for level in "$root"/examples/*.txt "$root"/examples/korridon.toml; do
    cmp -s "$level" "$r/usr/share/korridon-editor/examples/$(basename "$level")" ||
        fail "the installed $(basename "$level") differs from examples/"
done

# Stripped, hardened (lintian checks the fortified calls and the stack protector), without the
# compilers' .comment notes.
for exe in "$r"/usr/games/korridon-editor "$r"/usr/games/korridon-map \
    "$r"/usr/libexec/korridon-editor/korridon-map-tiled; do
    program=${exe##*/}
    [[ -x $exe ]] || { fail "$program is not executable"; continue; }
    kind=$(file -b "$exe")
    [[ $kind == ELF*executable* && $kind == *", stripped"* ]] ||
        fail "$program is not a stripped ELF executable: $kind"
    if missing=$(ldd "$exe" | grep 'not found'); then
        fail "$program needs libraries the system lacks: $missing"
    fi
    ! readelf -S "$exe" | grep -q '\.comment' || fail "$program has a .comment section"
    readelf -lW "$exe" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
    readelf -d "$exe" | grep -q 'FLAGS.*NOW' || fail "$program is not linked with bind-now"
    # The stack protector and fortify show as the checking functions the program calls.
    imports=$(readelf --dyn-syms -W "$exe")
    grep -q ' __stack_chk_fail' <<<"$imports" || fail "$program is built without the stack protector"
    grep -qE ' __[a-z]+_chk(@|$)' <<<"$imports" || fail "$program calls no fortified function"
done

# The copyright file in DEP-5 form with the licence's whole text; the changelog is NEWS.md,
# compressed without a name or time stamp.
copyright=$r/usr/share/doc/korridon-editor/copyright
if [[ -f $copyright ]]; then
    [[ $(head -n 1 "$copyright") == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
        fail "the copyright file is not in DEP-5 form"
    grep -qx 'Copyright: [0-9]* The Korridon level editor authors' "$copyright" ||
        fail "the copyright file does not name The Korridon level editor authors"
    # The licence paragraph is the last; its text is indented, empty lines written as " .".
    diff <(tac "$copyright" | sed '/^License: MIT$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//') \
        "$root/LICENSE" >/dev/null || fail "the copyright file's MIT text is not LICENSE"
    grep -qx "Source: $homepage" "$copyright" || fail "the copyright file has no Source: $homepage"
fi
changelog=$r/usr/share/doc/korridon-editor/changelog.gz
if [[ -f $changelog ]]; then
    gzip -dc "$changelog" | cmp -s - "$root/NEWS.md" || fail "changelog.gz is not NEWS.md"
    [[ $(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' \n') == 0000000000 ]] ||
        fail "changelog.gz carries a file name or time stamp"
    gzip -dc "$changelog" | gzip -9n | cmp -s - "$changelog" || fail "changelog.gz is not gzip -9n"
fi

for size in "${sizes[@]}"; do
    icon=$r/usr/share/icons/hicolor/${size}x${size}/apps/korridon-editor.png
    [[ -f $icon ]] || continue
    [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
        fail "the ${size}x$size icon is $(file -b "$icon")"
done

# Man pages in section 6 with the release's ISO date and version, clean for mandoc's lint down to
# its style notes (-Tlint implies -W all), naming the sheet where the package installs it; each
# decompressed once.
for page in korridon-editor korridon-map; do
    man=$r/usr/share/man/man6/$page.6.gz
    [[ -f $man ]] || continue
    text=$build/$page.6
    gzip -dc "$man" >"$text" || { fail "$page.6.gz is not a sound gzip file"; continue; }
    grep -q "^\.TH ${page^^} 6 $release_date \"$page $version\"" "$text" ||
        fail "$page.6.gz does not head its page $page(6), $release_date, version $version"
    lint=$(mandoc -Tlint <"$text" 2>&1) || true
    [[ -z $lint ]] || fail "mandoc: $page: $lint"
    # man in the C locale, as on a fresh system: groff must find a glyph for every character.
    warnings=$(LC_ALL=C MANWIDTH=80 man -l "$text" 2>&1 >/dev/null) || true
    [[ -z $warnings ]] || fail "man in the C locale: $page: $warnings"
    grep -qx '\.I /usr/share/korridon\\-editor/sprite\.bmp' "$text" ||
        fail "$page.6.gz does not name /usr/share/korridon-editor/sprite.bmp"
    [[ $page == korridon-map ]] || continue
    # The tool's own options are in its page's OPTIONS. Each command's options are held to the
    # command table in COMMANDS by the unit test CommandTable.ManPageDocumentsEveryCommandAndOption.
    options=$(sed -n '/^\.SH OPTIONS$/,/^\.SH /{s/\\-/-/g;p}' "$text")
    for option in --help --version; do
        grep -qE -- "^\.B[IR]? (.*[ \",])?$option([ \",]|\$)" <<<"$options" ||
            fail "the korridon-map page's OPTIONS do not document $option"
    done
done

# The desktop entry: valid, bilingual, and naming a command and an icon the package holds.
desktop=$r/usr/share/applications/korridon-editor.desktop
if [[ -f $desktop ]]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    key() { sed -n "s/^$1=//p" "$desktop"; }
    for name in 'Name' 'Name\[ru\]' 'Comment' 'Comment\[ru\]'; do
        [[ -n $(key "$name") ]] || fail "the desktop entry has no ${name//\\/}"
    done
    [[ $(key Categories) == 'Game;'* ]] || fail "the desktop entry's Categories are '$(key Categories)'"
    [[ -x $r/usr/games/$(key Exec) ]] || fail "the desktop entry runs '$(key Exec)', not in usr/games"
    [[ -f $r/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg ]] ||
        fail "the desktop entry's icon '$(key Icon)' is not installed"
fi

# The metainfo: valid, launching the installed desktop entry, its newest release the package's.
metainfo=$r/usr/share/metainfo/org.korridon.editor.metainfo.xml
if [[ -f $metainfo ]]; then
    appstreamcli validate --pedantic --no-net "$metainfo" >"$build/appstream.txt" 2>&1 || {
        cat "$build/appstream.txt"
        fail "appstreamcli validate --pedantic rejects the metainfo"
    }
    # appstream-glib predates AppStream 1.0's <developer>, which its strict mode calls an unknown
    # tag: it judges the rest strictly, with <developer_name> standing for the developer there.
    mkdir -p "$build/strict"
    sed '/<developer id=/,/<\/developer>/d' "$metainfo" >"$build/strict/${metainfo##*/}"
    appstream-util validate-strict --nonet "$build/strict/${metainfo##*/}" >"$build/appstream.txt" 2>&1 || {
        cat "$build/appstream.txt"
        fail "appstream-util validate-strict rejects the metainfo"
    }
    appstream-util validate --nonet "$metainfo" >"$build/appstream.txt" 2>&1 || {
        cat "$build/appstream.txt"
        fail "appstream-util validate rejects the metainfo"
    }
    # The kinds are described as the game defines them: by their characters, with no meaning.
    ! grep -qiE 'wall|player|creature|стен|игрок|существ' "$metainfo" ||
        fail "the metainfo gives the cell kinds meanings the game does not define"
    for text in "<url type=\"homepage\">$homepage</url>" "<url type=\"bugtracker\">$bugs</url>" \
        "${homepage}screenshot.png</image>" '<developer_name>' '<developer id="org.korridon">' \
        '<content_rating type="oars-1.1"/>' \
        '<project_license>MIT</project_license>' '<update_contact>package-test@example.org<'; do
        grep -qF "$text" "$metainfo" || fail "the metainfo lacks $text"
    done
    grep -qF 'The first release' "$metainfo" || fail "the metainfo's release has no notes"
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [[ -n $launchable && -f $r/usr/share/applications/$launchable ]] ||
        fail "the metainfo launches '$launchable', not installed"
    release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
    [[ $release == "$version" ]] || fail "the metainfo's newest release is '$release', not $version"
fi

# An installed korridon-map, run in a folder without a sprite sheet, must find the sheet installed
# beside it: the picture equals one drawn with that sheet named outright.
#   sheet_found MAP_PROGRAM INSTALLED_SHEET LEVEL RUN_FOLDER
sheet_found() {
    local map=$1 sheet=$2 level=$3 run=$4
    mkdir -p "$run"
    if ! (cd "$run" && "$map" render "$level" -o found.png 2>stderr.txt); then
        fail "$map render of $level failed"
    elif [[ -s $run/stderr.txt ]]; then
        fail "$map render without a local sheet: $(cat "$run/stderr.txt")"
    elif ! (cd "$run" && "$map" render "$level" -o named.png --sprites "$sheet") ||
        ! cmp -s "$run/found.png" "$run/named.png"; then
        fail "$map render did not draw with the installed sheet $sheet"
    fi
}

# An installed korridon-map's export and import run in its helper, installed in the package's
# private folder: the level comes back as it went.
#   tiled_round_trip MAP_PROGRAM SHEET LEVEL RUN_FOLDER
tiled_round_trip() {
    local map=$1 sheet=$2 level=$3 run=$4
    mkdir -p "$run"
    if ! "$map" export "$level" -o "$run/level.tmx" --sprites "$sheet" ||
        ! "$map" import "$run/level.tmx" -o "$run/back.txt"; then
        fail "$map export or import failed"
    elif ! cmp -s "$level" "$run/back.txt"; then
        fail "$map import of its own export gave another level than $level"
    fi
}

# The installed tool, run from the unpacked root.
map=$r/usr/games/korridon-map
if [[ -x $map ]]; then
    help=$("$map" --help) || fail "korridon-map --help exits with $?"
    [[ $help == Usage:* ]] || fail "korridon-map --help prints no usage"
    [[ $("$map" --version | head -n 1) == "korridon-map (korridon-editor) $version" ]] ||
        fail "korridon-map --version does not begin 'korridon-map (korridon-editor) $version'"
    [[ $help == *$'\nReport bugs to: <'"$bugs"$'>\nkorridon-editor home page: <'"$homepage"'>' ]] ||
        fail "korridon-map --help does not end with the bug tracker and home page"
    sheet_found "$map" "$r/usr/share/korridon-editor/sprite.bmp" \
        "$r/usr/share/korridon-editor/examples/maze.txt" "$build/run"
    tiled_round_trip "$map" "$r/usr/share/korridon-editor/sprite.bmp" \
        "$r/usr/share/korridon-editor/examples/maze.txt" "$build/run"
fi

# lintian as Debian's archive would judge the package: no error or warning at the default level,
# and nothing at all with the pedantic and informational tags (packaging/ overrides, each with
# its reason, what is meant to be so). Its tags come on standard output; standard error holds
# only its own remarks (such as running as root).
if ! lintian --fail-on error,warning "$deb" >"$build/lintian.txt" 2>"$build/lintian-stderr.txt" ||
    [[ -s $build/lintian.txt ]]; then
    cat "$build/lintian.txt" "$build/lintian-stderr.txt"
    fail "lintian reports errors or warnings"
fi
lintian --pedantic --display-info "$deb" >"$build/lintian-pedantic.txt" 2>"$build/lintian-stderr.txt" || true
if [[ -s $build/lintian-pedantic.txt ]]; then
    cat "$build/lintian-pedantic.txt"
    fail "lintian --pedantic --display-info reports tags that are neither fixed nor overridden"
fi

# The editor on Qt's Wayland platform, under a weston with no screen: the window it opens shows
# up in the protocol with its title and a drawn buffer. Everything weston and Qt write goes to a folder of our own.
wayland=$build/wayland
rm -rf "$wayland"
mkdir -p "$wayland/home"
mkdir -m 700 "$wayland/runtime"
XDG_RUNTIME_DIR=$wayland/runtime HOME=$wayland/home XDG_CONFIG_HOME=$wayland/home/.config \
    weston --backend=headless-backend.so --socket=korridon-test --idle-time=0 \
    >"$wayland/weston.txt" 2>&1 &
weston_pid=$!
for _ in $(seq 50); do
    [[ -S $wayland/runtime/korridon-test ]] && break
    sleep 0.1
done
if [[ -S $wayland/runtime/korridon-test ]]; then
    status=0
    (cd "$wayland/home" && XDG_RUNTIME_DIR=$wayland/runtime HOME=$wayland/home \
        XDG_CONFIG_HOME=$wayland/home/.config WAYLAND_DISPLAY=korridon-test QT_QPA_PLATFORM=wayland \
        WAYLAND_DEBUG=client timeout 3 "$r/usr/games/korridon-editor") >/dev/null \
        2>"$wayland/editor.txt" || status=$?
    # timeout's 124: the editor was still running with its window open.
    if ((status != 124)); then
        fail "the editor on Wayland ended with status $status: $(grep -v '^\[' "$wayland/editor.txt" | head -n 5)"
    elif ! grep -q 'xdg_toplevel@[0-9]*\.set_title("Редактор карт Korridon")' "$wayland/editor.txt"; then
        fail "the editor on Wayland opened no window titled Редактор карт Korridon"
    elif ! grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$wayland/editor.txt"; then
        fail "the editor on Wayland never handed the compositor a picture"
    fi
else
    fail "weston's headless backend did not start: $(tail -n 5 "$wayland/weston.txt")"
fi
kill "$weston_pid" 2>/dev/null || true
wait "$weston_pid" 2>/dev/null || true

# A packager's own folders: GNUInstallDirs' bin/ and the FHS's share/games for the data. The data
# move, what the desktop reads stays directly under share/, the pages name the moved sheet and
# the programs find it.
layout=$build/layout
rm -rf "$layout"
if cmake -S "$root" -B "$layout/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_DATADIR=share/games -DKORRIDON_BUILD_TESTS=OFF -DKORRIDON_BUILD_BENCH=OFF \
    >"$layout.log" 2>&1 &&
    cmake --build "$layout/tree" -j "${KORRIDON_JOBS:-$(nproc)}" >>"$layout.log" 2>&1 &&
    DESTDIR=$layout/root cmake --install "$layout/tree" >>"$layout.log" 2>&1; then
    l=$layout/root/usr
    for file in bin/korridon-editor bin/korridon-map libexec/korridon-editor/korridon-map-tiled \
        share/games/korridon-editor/sprite.bmp \
        share/games/korridon-editor/examples/maze.txt share/applications/korridon-editor.desktop \
        share/metainfo/org.korridon.editor.metainfo.xml share/man/man6/korridon-map.6.gz \
        share/icons/hicolor/scalable/apps/korridon-editor.svg share/doc/korridon-editor/copyright; do
        [[ -f $l/$file ]] || fail "with DATADIR=share/games, /usr/$file is not installed"
    done
    [[ ! -e $l/share/korridon-editor && ! -e $l/games ]] ||
        fail "with bin/ and DATADIR=share/games, something is still installed in the package's folders"
    gzip -dc "$l/share/man/man6/korridon-map.6.gz" |
        grep -qx '\.I /usr/share/games/korridon\\-editor/sprite\.bmp' ||
        fail "with DATADIR=share/games, the korridon-map page does not name the moved sheet"
    [[ -x $l/bin/korridon-map ]] && sheet_found "$l/bin/korridon-map" \
        "$l/share/games/korridon-editor/sprite.bmp" "$l/share/games/korridon-editor/examples/maze.txt" \
        "$layout/run"
    [[ -x $l/bin/korridon-map ]] && tiled_round_trip "$l/bin/korridon-map" \
        "$l/share/games/korridon-editor/sprite.bmp" "$l/share/games/korridon-editor/examples/maze.txt" \
        "$layout/run"
else
    tail -n 20 "$layout.log"
    fail "the build with bin/ and DATADIR=share/games did not build or install"
fi

# The release: tarball and package made twice from a clone, byte for byte the same.
BUILD_ROOT=$build "$root/scripts/release-test.sh" || fail "the release is not reproducible"

finish
