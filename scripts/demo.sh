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
# Progress goes to standard error, so that "scripts/demo.sh ARGS > out" keeps
# only the tool's output.
say() { echo "demo: $*" >&2; }
say "setting up and building the module and marrowlink-sim (scripts/build.sh: setup.sh, cmake --preset native, cmake --build; about 40 s the first time)..."
scripts/build.sh native marrowlink-sim
tool=build/native/tools/marrowlink-sim
if [ $# -gt 0 ]; then
  cd "$caller"
  exec "$repo/$tool" "$@"
fi
say "built; the commands below run from $repo"
echo
# Each command is shown as it runs, so that it can be pasted from this folder.
run() {
  echo "\$ $*"
  "$@"
  echo
}
run "$tool" weightmap --select Body --adjust --only
run "$tool" rest --select Sword --yes
echo "To run the tool on your own scenes, from this folder:"
echo "  $tool weightmap path/to/rig.lws --all-objects --diff      # preview"
echo "  $tool weightmap path/to/rig.lws --all-objects --in-place  # write"
echo "  $tool check path/to/scenes/                               # every rig against its meshes"
echo "  $tool weightmap --help                                    # one command's options and examples"
echo "or install it on your PATH with the module it loads (DIR/bin, DIR/lib/marrowlink):"
echo "  cmake --install build/native --prefix ~/.local"
