#!/usr/bin/env bash
# Open-ended fuzzing, outside CI: builds the fuzz preset and runs each libFuzzer
# target for SECONDS (600 by default) from its committed corpus, on a random
# seed. Inputs that reach new code are merged into the committed corpus
# (tests/fuzz/corpora/<target>/, to be reviewed and committed); a crash, leak
# or hang stops the script and leaves its input in build/fuzz/findings/.
#
#   scripts/fuzz.sh [TARGET...]          every target when none is named
#   SECONDS_PER_TARGET=3600 scripts/fuzz.sh command_fuzzer
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh fuzz

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(command_fuzzer lws_scene_fuzzer lwo_objects_fuzzer)
seconds=${SECONDS_PER_TARGET:-600}
findings=build/fuzz/findings
mkdir -p "$findings"

for target in "${targets[@]}"; do
  fuzzer=build/fuzz/tests/fuzz/$target
  corpus=tests/fuzz/corpora/$target
  [ -x "$fuzzer" ] && [ -d "$corpus" ] || { echo "no fuzz target $target" >&2; exit 2; }
  case $target in  # corpus folders committed elsewhere, read too (as in tests/fuzz/CMakeLists.txt)
    lws_scene_fuzzer) more=(tests/scenes) ;;
    lwo_objects_fuzzer) more=(tests/scenes/LWO tests/scenes/blender-import-lwo/LWO3) ;;
    *) more=() ;;
  esac
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "== $target: ${seconds} s"
  "$fuzzer" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -max_total_time="$seconds" \
    -artifact_prefix="$findings/$target-" "$scratch" "$corpus" "${more[@]}"
  # Keep what the run found that the corpus does not cover yet.
  before=$(ls "$corpus" | wc -l)
  "$fuzzer" -merge=1 "$corpus" "$scratch" >/dev/null 2>&1
  echo "== $target: $(( $(ls "$corpus" | wc -l) - before )) new corpus entries in $corpus"
  rm -rf "$scratch"
  trap - EXIT
done
