#!/usr/bin/env bash
# Measures what is left of the race between `marrowlink-sim --in-place` and a
# program that does not take the scene's lock (an editor saving, a script
# rewriting the file). The tool looks at the scene's name once more just
# before the replacement; where the file system swaps two names in one step
# (RENAME_EXCHANGE: ext4, XFS, Btrfs, tmpfs) it swaps the new file in and checks
# the old one where it went, putting it back when another program saved it
# in between. What remains there is a write into the old file by a program
# that opened it before the swap and writes after the check; elsewhere, a save
# between the last look and the rename.
#
# 1. The time from the end of the last look to the start of the swap (or
#    rename), from strace's timestamps (-ttt -T), over RUNS runs (50 by
#    default) on the small rig and on a 10,000-bone scene; and the swap call
#    itself. Tracing slows every traced call, so these are upper bounds.
# 2. Racers: RACES runs (200 by default) on the 10,000-bone scene, each with
#    another program saving the scene at a random moment of the run, by a
#    rename (as editors save) or by appending to the file; counts the runs
#    refused (5), those where the save was kept (made after the run, or the
#    run refused), and those that lost it.
#
#   scripts/replace-window.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build build/native --target marrowlink-sim make-rig-scene -j2 >/dev/null
tool=$PWD/build/native/tools/marrowlink-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/scenes/lightwave3D-MCP/WeightTest_rig.lws "$work/small.lws"
build/native/bench/make-rig-scene 10 1000 "$work/large.lws"

echo "1. end of the last look -> start of the swap, microseconds (strace; min / median / 90th / max over ${RUNS:-50} runs)"
for scene in small large; do
  for _ in $(seq "${RUNS:-50}"); do
    cp "$work/$scene.lws" "$work/s.lws"
    strace -f -ttt -T -e trace=newfstatat,stat,statx,rename,renameat2 -o "$work/trace" \
      "$tool" weightmap "$work/s.lws" --all-objects --in-place >/dev/null
    # The last stat of the scene's name before the swap (or rename) onto it.
    awk -v scene="\"$work/s.lws\"" '
      function seconds(duration) { gsub(/[<>]/, "", duration); return duration + 0 }
      index($0, scene) && $3 ~ /stat/ && $3 !~ /^rename/ { looked = $2 + seconds($NF) }
      $3 ~ /^rename/ && index($0, scene) && !done { printf "%.0f %.0f\n", ($2 - looked) * 1e6, seconds($NF) * 1e6; done = 1 }
    ' "$work/trace"
  done | sort -n | awk -v scene="$scene" '
    { gap[NR] = $1; rename[NR] = $2 }
    END { printf "   %-5s %s / %s / %s / %s  (the swap itself: median %s)\n", scene,
          gap[1], gap[int((NR + 1) / 2)], gap[int(NR * 0.9)], gap[NR], rename[int((NR + 1) / 2)] }'
done

# The racer saves at a moment spread evenly over a run's time.
cp "$work/large.lws" "$work/s.lws"
start=$(date +%s%N)
"$tool" weightmap "$work/s.lws" --all-objects --in-place >/dev/null
span=$((($(date +%s%N) - start) / 1000000))
echo "2. another program saving the 10,000-bone scene at a random moment of the run (${span} ms), ${RACES:-200} runs"
for how in rename append; do
  refused=0 kept=0 lost=0
  for _ in $(seq "${RACES:-200}"); do
    cp "$work/large.lws" "$work/s.lws"
    { cat "$work/large.lws"; echo "; saved by another program"; } >"$work/saved.lws"
    "$tool" weightmap "$work/s.lws" --all-objects --in-place >/dev/null 2>&1 &
    run=$!
    sleep "$(printf '0.%03d' $((RANDOM % (span + 1))))"
    if [ "$how" = rename ]; then
      mv "$work/saved.lws" "$work/s.lws"
    else
      echo "; saved by another program" >>"$work/s.lws"
    fi
    status=0
    wait "$run" || status=$?
    if [ "$status" = 5 ]; then
      refused=$((refused + 1))
    elif tail -c 100 "$work/s.lws" | grep -q "saved by another program"; then
      kept=$((kept + 1))
    else
      lost=$((lost + 1))
    fi
  done
  printf '   by %-7s refused (5): %3d, the save kept: %3d, the save lost: %d\n' "$how" "$refused" "$kept" "$lost"
done
