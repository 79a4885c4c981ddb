#!/usr/bin/env bash
# marrowlink-sim at the large end, each figure beside its goal, measured side
# by side in one run on the benchmarks' rig (bench/make-rig-scene 100 1000:
# 87 MB, 100 objects of 1,000 bones in chains, nine single-key channels a
# bone, every third bone inactive):
#   - CPU time (user + system) of --list against awk 'END{print NR}' on the
#     same file, the two run in turn RUNS times, medians;
#   - peak memory (maximum resident set) against the file's size, for --list,
#     activate --write and weightmap --adjust --only --write;
#   - the same weight-map run with --json: its peak against the file and its
#     CPU time against the run without --json (medians of RUNS pairs).
# The machine and its load are printed before and after: on a busy machine
# the times move with it, the memory does not.
#
#   scripts/bench-extremes.sh [RUNS]     RUNS of each timing (5 by default)
#   MARROWLINK_SIM=path/to/marrowlink-sim scripts/bench-extremes.sh
#                                        the same for another build of the
#                                        tool (an older one, to compare)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
scripts/build.sh native marrowlink-sim make-rig-scene
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/native/bench/make-rig-scene 100 1000 "$work/rig.lws"
python3 - "$work" "$runs" "${MARROWLINK_SIM:-build/native/tools/marrowlink-sim}" <<'EOF'
import os, statistics, subprocess, sys

work, runs, tool = sys.argv[1], int(sys.argv[2]), sys.argv[3]
scene = os.path.join(work, "rig.lws")
size = os.path.getsize(scene)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def measured(argv):
    """CPU seconds (user + system) and peak resident bytes of one run, its
    standard output thrown away."""
    pid = os.posix_spawn(argv[0], argv, dict(os.environ),
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench-extremes: {' '.join(argv)} exited {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


awk = "/usr/bin/awk" if os.path.exists("/usr/bin/awk") else "/bin/awk"
out = os.path.join(work, "out.lws")
listing = [tool, "--list", scene]
activate = [tool, "activate", scene, "--all-objects", "--write", out]
weightmap = [tool, "weightmap", scene, "--all-objects", "--adjust", "--only", "--write", out]
weightmapJson = weightmap + ["--json"]

with open("/proc/cpuinfo") as f:
    model = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "?")
print(f"machine: {os.cpu_count()} cores, {model}; load before: {load()}")
print(f"scene: {size / 1e6:.0f} MB; {runs} runs of each timing")

measured(listing)  # the file in the page cache, the tool's pages warm
pairs = [(measured([awk, "END{print NR}", scene]), measured(listing)) for _ in range(runs)]
awkCpu = statistics.median(a[0] for a, _ in pairs)
listCpu = statistics.median(l[0] for _, l in pairs)
listPeak = max(l[1] for _, l in pairs)
activatePeak = max(measured(activate)[1] for _ in range(2))
weightmapRuns = [(measured(weightmap), measured(weightmapJson)) for _ in range(runs)]
weightmapPeak = max(w[1] for w, _ in weightmapRuns)
jsonPeak = max(j[1] for _, j in weightmapRuns)
weightmapCpu = statistics.median(w[0] for w, _ in weightmapRuns)
jsonCpu = statistics.median(j[0] for _, j in weightmapRuns)


def verdict(value, goal):
    return "met" if value <= goal else f"not met (by {value / goal:.2f}x)"


rows = [
    ("`--list` CPU time / awk on the same file", f"{listCpu / awkCpu:.1f}x ({listCpu:.2f} s vs {awkCpu:.2f} s)", "<= 3x", listCpu / awkCpu, 3),
    ("peak memory / file: `--list`", f"{listPeak / size:.2f}x ({listPeak / 1e6:.0f} MB)", "<= 2x", listPeak / size, 2),
    ("peak memory / file: `activate --write`", f"{activatePeak / size:.2f}x ({activatePeak / 1e6:.0f} MB)", "<= 3x", activatePeak / size, 3),
    ("peak memory / file: `weightmap --adjust --only --write`", f"{weightmapPeak / size:.2f}x ({weightmapPeak / 1e6:.0f} MB)", "<= 3x", weightmapPeak / size, 3),
    ("the same with `--json`: peak memory / file", f"{jsonPeak / size:.2f}x ({jsonPeak / 1e6:.0f} MB)", "<= 3.5x", jsonPeak / size, 3.5),
    ("the same with `--json`: CPU time / without `--json`", f"{jsonCpu / weightmapCpu:.2f}x ({jsonCpu:.2f} s vs {weightmapCpu:.2f} s)", "<= 2x", jsonCpu / weightmapCpu, 2),
]
print()
print("| run | measured | goal | |")
print("|---|---|---|---|")
for name, value, goal, ratio, limit in rows:
    print(f"| {name} | {value} | {goal} | {verdict(ratio, limit)} |")
print()
print(f"load after: {load()}")
EOF
