#!/usr/bin/env bash
# Builds the simulator and writes the PNG pictures of the options form and the
# About panel into docs/, as the README shows them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh native marrowlink-pictures
mkdir -p docs
exec build/native/tools/marrowlink-pictures docs
