#!/usr/bin/env bash
# Times one snapshot of every process's write counter (writes_snapshot, the
# service's work as a whole program, going on from and writing back the state
# its counters keep between runs) against `ps -e -o pid,lstart,args`, which
# reads the same processes' start times and command lines, and prints the
# ratio of their median (and mean) times. Goal: 0.5 or less of the medians.
#   bench/writes/run.sh [build folder, default build/default]   (RUNS=n to change the run count)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
program="$build/bench/writes/writes_snapshot"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target writes_snapshot
fi

# The state lives where the service keeps it, in memory: the runtime folder, else /dev/shm.
state_folder=$(mktemp -d "${XDG_RUNTIME_DIR:-/dev/shm}/writes-bench.XXXXXX")
csv=$(mktemp)
trap 'rm -rf "$csv" "$state_folder"' EXIT
state="$state_folder/writes.state"

processes=$("$program" --state "$state" | grep -o '"pid":' | wc -l)
echo "bench/writes: $(ls /proc | grep -c '^[0-9]') processes on this computer, $processes readable by $(id -un)"

hyperfine --shell=none --warmup 10 --runs "${RUNS:-300}" --export-csv "$csv" \
  --command-name writes_snapshot "$program --state $state" \
  --command-name ps "ps -e -o pid,lstart,args"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
# The goal is judged on the medians: on a shared machine a few runs that wait
# for a processor move the means more than the programs' own work does.
awk -F, '
  NR > 1 { mean[$1] = $2; median[$1] = $4 }
  END {
    if (median["ps"] <= 0) { print "bench/writes: no ps time"; exit 2 }
    ratio = median["writes_snapshot"] / median["ps"]
    printf "bench/writes: writes_snapshot median %.2f ms (mean %.2f), ps median %.2f ms (mean %.2f)\n",
           median["writes_snapshot"] * 1000, mean["writes_snapshot"] * 1000, median["ps"] * 1000, mean["ps"] * 1000
    printf "bench/writes: ratio %.2f of medians, %.2f of means (goal <= 0.5)\n", ratio, mean["writes_snapshot"] / mean["ps"]
    getline load < "/proc/loadavg"
    split(load, average, " ")
    printf "bench/writes: load average %s (on a busy machine start-up costs swamp both programs)\n", average[1]
    exit (ratio <= 0.5 ? 0 : 1)
  }' "$csv"
