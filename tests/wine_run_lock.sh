#!/usr/bin/env bash
# scripts/wine-run.sh serializes the making of the prefix and the start of the
# wineserver with a lock. The wineserver and Wine's services outlive the
# script; if they inherited the lock's descriptor, the next test program would
# wait until the server exits. Stand-ins for Wine's commands leave a process
# behind the way the real ones do, and the lock must be free once the script
# has returned, while that process still runs.
#   wine_run_lock.sh WINE_RUN
set -euo pipefail
wine_run=$1
work=$(mktemp -d)
lingering=()
cleanup() {
  for pid in "${lingering[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/bin"
# Each stand-in starts a process that keeps every descriptor it was given,
# records its id and returns at once, as `wineserver -p` and `wine` do.
for command in wine wineboot wineserver; do
  cat >"$work/bin/$command" <<STANDIN
#!/usr/bin/env bash
mkdir -p "\$WINEPREFIX"
sleep 60 </dev/null >/dev/null 2>&1 &
echo \$! >>"$work/lingering"
exit 0
STANDIN
  chmod +x "$work/bin/$command"
done

PATH="$work/bin:$PATH" MARROWLINK_WINEPREFIX="$work/prefix" "$wine_run" program.exe
mapfile -t lingering <"$work/lingering"
[ ${#lingering[@]} -ge 3 ] || { echo "expected the stand-ins to leave processes behind"; exit 1; }

holders=()
for pid in "${lingering[@]}"; do
  for fd in /proc/"$pid"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$work/prefix.lock" ] && holders+=("$pid")
  done
done
if [ ${#holders[@]} -ne 0 ]; then
  echo "processes started by wine-run.sh hold the lock file open: ${holders[*]}"
  exit 1
fi
flock -n "$work/prefix.lock" true || { echo "the lock is still held after wine-run.sh returned"; exit 1; }
echo "the lock is free while Wine's processes linger"
