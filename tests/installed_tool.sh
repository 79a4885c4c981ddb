#!/usr/bin/env bash
# The tool installed with `cmake --install` finds the module installed beside
# it (DIR/lib/marrowlink) without --module, wherever it is started from, and
# runs a command with it.
set -euo pipefail
build=$1 scene=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cd /
version=$("$prefix/bin/marrowlink-sim" --version)
echo "$version"
grep -qF "module $prefix/lib" <<<"$version" || { echo "the installed tool did not load the installed module"; exit 1; }
"$prefix/bin/marrowlink-sim" activate "$scene" --all-objects --quiet
