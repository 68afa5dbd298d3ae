#!/usr/bin/env bash
# Installs the Debian packages that the named groups need and that are missing; does nothing
# (and asks apt nothing) when every one is present. Groups: build app test package icons shot tiled.
#   scripts/deps.sh build app
set -euo pipefail

declare -A GROUP=(
    [build]="cmake ninja-build g++ pkg-config libcli11-dev"
    [app]="qt6-base-dev qt6-translations-l10n libpng-dev libpugixml-dev nlohmann-json3-dev zlib1g-dev libzstd-dev libtomlplusplus-dev"
    # xvfb, two window managers of different families and the X clients that read the frame
    # back and click its close button: the editor as a person sees it on X11.
    [test]="googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-tidy hyperfine time python3 python3-jsonschema pre-commit valgrind zlib1g-dev git acl xvfb openbox icewm x11-utils xdotool python3-cram patch"
    # bash-completion: the package recommends it, and its test holds every relation to one
    # installed; man-db: its test reads the man pages as man shows them.
    [package]="dpkg-dev desktop-file-utils appstream file lintian reuse mandoc appstream-util weston qt6-wayland git bash-completion man-db"
    [icons]="librsvg2-bin"
    [shot]="fonts-dejavu-core"
    # Tiled and tmxrasterizer, which the Tiled tests run; never needed to build.
    [tiled]="tiled"
)

wanted=()
for group in "$@"; do
    [[ -n "${GROUP[$group]:-}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
    read -ra names <<<"${GROUP[$group]}"
    wanted+=("${names[@]}")
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$pkg")
    fi
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
if ((EUID == 0)); then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "deps.sh: these packages are missing and there is neither root nor sudo: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
