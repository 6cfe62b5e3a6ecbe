#!/usr/bin/env bash
# Times one snapshot of every process's write counter (writes_snapshot, the
# service's work as a whole program) against `ps -e -o pid,lstart,args`,
# which reads the same processes' start times and command lines, and prints
# the ratio of their mean times. Goal: 1.0 or less.
#   bench/writes/run.sh [build folder, default build/default]   (RUNS=n to change the run count)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
program="$build/bench/writes/writes_snapshot"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target writes_snapshot
fi

processes=$("$program" | grep -o '"pid":' | wc -l)
echo "bench/writes: $(ls /proc | grep -c '^[0-9]') processes on this computer, $processes readable by $(id -un)"

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
hyperfine --shell=none --warmup 10 --runs "${RUNS:-300}" --export-csv "$csv" \
  --command-name writes_snapshot "$program" \
  --command-name ps "ps -e -o pid,lstart,args"

awk -F, '
  NR > 1 { mean[$1] = $2 }
  END {
    ratio = mean["writes_snapshot"] / mean["ps"]
    printf "bench/writes: writes_snapshot %.2f ms, ps %.2f ms, ratio %.2f (goal <= 1.0)\n",
           mean["writes_snapshot"] * 1000, mean["ps"] * 1000, ratio
    exit (ratio <= 1.0 ? 0 : 1)
  }' "$csv"
