#!/usr/bin/env bash
# The scene reader and marrowlink-sim on production-size scenes:
#   1. the reader alone (bench/lws_scene_bench readScene: MB/s of CPU time and
#      the heap the read scene holds per file byte);
#   2. `marrowlink-sim --list` beside `awk 'END{print NR}'` over the same file,
#      side by side under hyperfine (scripts/setup.sh installs it when missing);
#   3. peak memory (maximum resident set, /usr/bin/time) of --list, activate
#      and the weight-map command writing the scene, against the file's size;
#   4. --select: one name against 20,000 names, and activate end to end.
# The scenes are the benchmarks' rig (bench/make-rig-scene): 100 objects of
# 1,000 bones (87 MB) and 200 objects of 1,000 bones (174 MB), every bone with
# nine single-key channels. The times are as loaded as the machine is: the
# load is printed before and after; instruction counts (callgrind) are the
# figures to compare when it is busy.
#
#   scripts/bench-reader.sh [RUNS]     RUNS of each timing (5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
scripts/build.sh --with hyperfine native marrowlink-sim make-rig-scene lws_scene_bench
tool=build/native/tools/marrowlink-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/native/bench/make-rig-scene 100 1000 "$work/rig100k.lws"
build/native/bench/make-rig-scene 200 1000 "$work/rig200k.lws"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== the reader alone (CPU time)"
build/native/bench/lws_scene_bench --benchmark_filter=readScene --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true 2>&1 | grep -E '_median|^Benchmark'

echo
echo "== --list beside awk, side by side"
for scene in rig100k rig200k; do
  hyperfine -N --warmup 1 --runs "$runs" --output=null \
    "awk 'END{print NR}' $work/$scene.lws" "$tool --list $work/$scene.lws" 2>&1 |
    grep -E 'Benchmark|Time|faster|±'
done

echo
echo "== peak memory (maximum resident set) against the file"
for scene in rig100k rig200k; do
  size=$(stat -c %s "$work/$scene.lws")
  for run in "--list $work/$scene.lws" "activate $work/$scene.lws --all-objects" \
             "weightmap $work/$scene.lws --all-objects --write $work/out.lws"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%M %e %U %S' -o "$work/time" $tool $run >/dev/null
    read -r kb wall user sys <"$work/time"
    awk -v kb="$kb" -v size="$size" -v run="${run//$work\//}" -v wall="$wall" -v user="$user" -v sys="$sys" \
      'BEGIN { printf "%-50s %5.0f MB file, %6.0f MB peak = %.2f x; %s s (user %s, sys %s)\n",
               run, size / 1e6, kb * 1024 / 1e6, kb * 1024 / size, wall, user, sys }'
  done
done

echo
echo "== --select: 1 name and 20,000 names on 200,000 bones (activate, end to end)"
one=(--select Part7/Bone7)
many=()
for ((k = 0; k < 20000; k++)); do many+=(--select "Part$((k % 200))/Bone$((k / 200))"); done
for names in one many; do
  declare -n list=$names
  /usr/bin/time -f '%e %U %S' -o "$work/time" $tool activate "$work/rig200k.lws" "${list[@]}" >/dev/null
  echo "$((${#list[@]} / 2)) names: $(awk '{ printf "%s s (user %s, sys %s)", $1, $2, $3 }' "$work/time")"
done
hyperfine -N --warmup 1 --runs "$runs" --output=null "$tool activate $work/rig200k.lws --all-objects" 2>&1 |
  grep -E 'Benchmark|Time'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
