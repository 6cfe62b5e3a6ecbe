#!/usr/bin/env bash
# Times a process from its start to the first painted frame of the main
# window, off screen at device pixel ratio 2, on a simulated machine, and
# prints the median of the runs. The program (pelloran-first-frame) starts as
# the application does, without the drive store's first read.
#
#   bench/startup/run.sh [build folder] [machine file]
#       (defaults: build/default, fixtures/machines/macbook-external.json)
#
# Goal: the median stays under 400 ms on an idle machine. Exits 1 above the
# goal, 2 when a tool or the program is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
machine="${2:-fixtures/machines/macbook-external.json}"
program="$build/bench/startup/pelloran-first-frame"
goal_ms="400"

command -v hyperfine >/dev/null || { echo "run.sh: hyperfine is missing (tools/setup installs it)" >&2; exit 2; }
[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
[ -f "$machine" ] || { echo "run.sh: no machine file $machine" >&2; exit 2; }

home="$(mktemp -d)"
results="$(mktemp)"
trap 'rm -rf "$home" "$results"' EXIT
export PELLORAN_HOME="$home" PELLORAN_MACHINE="$PWD/$machine"
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2

# The program must really reach its first frame, not just exit.
"$program" | grep -q "first frame" ||
  { echo "run.sh: $program did not report its first frame" >&2; exit 2; }

hyperfine --shell=none --warmup 3 --runs 30 --export-csv "$results" \
  --command-name startup "$program"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
awk -F, -v goal="$goal_ms" '
  $1 == "startup" { median = $4 * 1000; low = $7 * 1000; high = $8 * 1000 }
  END {
    printf "start-up to first frame: median %.1f ms (min %.1f, max %.1f; goal < %s ms)\n", median, low, high, goal
    getline load < "/proc/loadavg"
    split(load, average, " ")
    printf "load average %s: on a busy machine the figure says more about the machine than the program\n", average[1]
    exit (median < goal + 0 ? 0 : 1)
  }' "$results"
