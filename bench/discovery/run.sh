#!/usr/bin/env bash
# Times one host discovery (pelloran-discover) against `lsblk -J -O`, both as
# whole processes, and prints the ratio of their median (and mean) times.
# Goal: ≤ 0.5 of the medians.
#
#   bench/discovery/run.sh [build folder]      (default: build/default)
#
# Exits 1 when the ratio is above the goal, 2 when a tool is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
program="$build/bench/discovery/pelloran-discover"
goal="0.5"

for tool in hyperfine lsblk; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (tools/setup installs it)" >&2; exit 2; }
done
[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
hyperfine --shell=none --warmup 20 --min-runs 200 --export-csv "$results" \
  --command-name discovery "$program" \
  --command-name lsblk "lsblk -J -O"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
# The goal is judged on the medians: on a shared machine a few runs that wait
# for a processor move the means more than the programs' own work does.
awk -F, -v goal="$goal" '
  $1 == "discovery" { ours = $2; oursMedian = $4 }
  $1 == "lsblk"     { theirs = $2; theirsMedian = $4 }
  END {
    if (theirs <= 0 || theirsMedian <= 0) { print "run.sh: no lsblk time"; exit 2 }
    ratio = oursMedian / theirsMedian
    goal += 0
    printf "discovery median %.2f ms (mean %.2f), lsblk -J -O median %.2f ms (mean %.2f)\n", oursMedian * 1000, ours * 1000, theirsMedian * 1000, theirs * 1000
    printf "ratio %.2f of medians, %.2f of means (goal <= %s)\n", ratio, ours / theirs, goal
    getline load < "/proc/loadavg"
    split(load, average, " ")
    printf "load average %s: on a busy machine start-up costs swamp both programs, and the ratio says little\n", average[1]
    exit (ratio <= goal ? 0 : 1)
  }' "$results"
