#!/usr/bin/env bash
# Times pelloran-shortcuts answering "all drives" from the shared files of 32
# drives against `lsblk -J -O` on this machine, both as whole processes, and
# prints the ratio of their median (and mean) times. Goal: ≤ 0.5 of the medians.
#
#   bench/shortcuts/run.sh [build folder]      (default: build/default)
#
# Exits 1 when the ratio is above the goal, 2 when a tool is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
program="$build/Pelloran/pelloran-shortcuts"
files="$build/bench/shortcuts/pelloran-shortcuts-files"
goal="0.5"

for tool in hyperfine lsblk; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (tools/setup installs it)" >&2; exit 2; }
done
for built in "$program" "$files"; do
  [ -x "$built" ] || { echo "run.sh: build $built first (cmake --build --preset default)" >&2; exit 2; }
done

home="$(mktemp -d)"
results="$(mktemp)"
trap 'rm -rf "$home" "$results"' EXIT
PELLORAN_HOME="$home" "$files" 32 >/dev/null
# The answer must be the live one, of every drive: a stale or empty answer would time a different path.
drives="$(PELLORAN_HOME="$home" "$program" --json all | grep -c '"isConnected": true' || true)"
[ "$drives" = 32 ] || { echo "run.sh: the front answered with $drives live drives, not 32" >&2; exit 2; }

PELLORAN_HOME="$home" hyperfine --shell=none --warmup 20 --min-runs 200 --export-csv "$results" \
  --command-name shortcuts "$program all" \
  --command-name lsblk "lsblk -J -O" >/dev/null

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
# The goal is judged on the medians: on a shared machine a few runs that wait
# for a processor move the means more than the programs' own work does.
awk -F, -v goal="$goal" '
  $1 == "shortcuts" { ours = $2; oursMedian = $4 }
  $1 == "lsblk"     { theirs = $2; theirsMedian = $4 }
  END {
    if (theirs <= 0 || theirsMedian <= 0) { print "run.sh: no lsblk time"; exit 2 }
    ratio = oursMedian / theirsMedian
    goal += 0
    printf "all drives (32) median %.2f ms (mean %.2f), lsblk -J -O median %.2f ms (mean %.2f)\n", oursMedian * 1000, ours * 1000, theirsMedian * 1000, theirs * 1000
    printf "ratio %.2f of medians, %.2f of means (goal <= %s)\n", ratio, ours / theirs, goal
    getline load < "/proc/loadavg"
    split(load, average, " ")
    printf "load average %s: on a busy machine start-up costs swamp both programs, and the ratio says little\n", average[1]
    exit (ratio <= goal ? 0 : 1)
  }' "$results"
