#!/usr/bin/env bash
# The prologue the other scripts share: installs what the native build needs
# (scripts/setup.sh, without the Windows tools) and the packages named with
# --with, configures PRESET and builds TARGETs (everything when none is named).
#
#   scripts/build.sh [--with PACKAGE]... PRESET [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
while [ "${1:-}" = --with ]; do
  extra+=("$2")
  shift 2
done
preset=$1
shift
MARROWLINK_WINDOWS=0 scripts/setup.sh "${extra[@]}"
cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --target "$@" >/dev/null
else
  cmake --build --preset "$preset" >/dev/null
fi
