#!/usr/bin/env bash
# Prints the names of the program's modules from modules.txt, one a line, lowest first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sed -n 's/^\([a-z][a-z0-9_]*\).*/\1/p' "$root/modules.txt"
