#!/usr/bin/env bash
# Does all set-up, builds, and runs the main job: marrowlink-sim loads the built
# module and runs its commands on the bundled sample rig, printing what each did.
# With arguments, runs marrowlink-sim with them instead (see --help).
set -euo pipefail
# Arguments name files from the folder the script is run in; the build runs
# from the repository.
caller=$PWD
cd "$(dirname "$0")/.."
repo=$PWD
scripts/build.sh native marrowlink-sim
tool=build/native/tools/marrowlink-sim
if [ $# -gt 0 ]; then
  cd "$caller"
  exec "$repo/$tool" "$@"
fi
echo "\$ marrowlink-sim weightmap --select Body --adjust --only"
"$tool" weightmap --select Body --adjust --only
echo
echo "\$ marrowlink-sim rest --select Sword --yes"
"$tool" rest --select Sword --yes
echo
echo "To run the tool on your own scenes, from this folder:"
echo "  $tool weightmap path/to/rig.lws --all-objects --diff      # preview"
echo "  $tool weightmap path/to/rig.lws --all-objects --in-place  # write"
echo "  $tool check path/to/scenes/                               # every rig against its meshes"
echo "or install it on your PATH with the module it loads (DIR/bin, DIR/lib/marrowlink):"
echo "  cmake --install build/native --prefix ~/.local"
