#!/usr/bin/env bash
# Runs the transcripts (*.t, cram's format) against korridon-map laid out as installed: the program
# copied into PREFIX/bin and our sheet where it looks for the installed one, on PATH as
# `korridon-map`, in a scratch HOME.
#
#   tests/transcripts/run.sh KORRIDON_MAP DATA_FROM_BIN TILED_FROM_BIN [CRAM_OPTION]... [FILE.t]...
#
# DATA_FROM_BIN is the installed sheet's folder relative to the program's (the build's
# KORRIDON_DATA_FROM_BIN), TILED_FROM_BIN the folder of korridon-map-tiled, which runs export and
# import, relative to it too (KORRIDON_TILED_FROM_BIN), in the build tree as installed. Without
# FILE.t, every transcript runs. After a change of a message:
#
#   tests/transcripts/run.sh build/commands/korridon-map ../share/korridon-editor \
#       ../libexec/korridon-editor -i -y
#
# rewrites every transcript whose output changed to what the program now prints; read the diff.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "$1")
data_from_bin=$2
tiled_from_bin=$3
shift 3
options=() files=()
# Relative names, which patch (cram's -i) accepts; the transcripts run in cram's own folders.
for arg in "$@"; do
    if [[ $arg == -* ]]; then options+=("$arg"); else files+=("$(realpath --relative-to="$here" "$arg")"); fi
done
cd "$here"
((${#files[@]} > 0)) || files=(*.t)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/bin" "$prefix/home"
cp "$tool" "$prefix/bin/korridon-map"
mkdir -p "$prefix/bin/$tiled_from_bin"
cp "$(dirname "$tool")/$tiled_from_bin/korridon-map-tiled" "$prefix/bin/$tiled_from_bin/"
mkdir -p "$prefix/bin/$data_from_bin"
cp "$here/../../assets/sprite.bmp" "$prefix/bin/$data_from_bin/sprite.bmp"

export PATH="$prefix/bin:$PATH" HOME="$prefix/home"
# The levels and the sheet the transcripts copy.
export EXAMPLES="$here/../../examples"
# Not exec: the trap must still remove the scratch prefix when cram is done.
cram3 --shell=/bin/bash "${options[@]}" "${files[@]}"
