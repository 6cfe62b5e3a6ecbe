#!/usr/bin/env bash
# What reading drive health through pelloran-smart-helper adds to each read:
# a request over the helper's socket, and one helper process per drive read
# (the SMART clients keep a drive's helper for its next command). Goal: a
# helper connection (start, open, end) costs at most 1.5 times starting and
# reaping /bin/true on the same computer: the helper adds to a drive's read
# little more than one process start, whatever that costs here.
#
#   bench/smarthelper/run.sh [build folder]      (default: build/default)
#
# Exits 1 when a connection costs more than the goal, 2 when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
program="$build/bench/smarthelper/pelloran-smarthelper-bench"
goal="1.5"

[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
output="$("$program" "${REQUESTS:-20000}" "${CONNECTIONS:-300}")"
echo "$output" | sed 's/^/bench\/smarthelper: /'
echo "$output" | awk -v goal="$goal" '
  /^connection \/ process start/ { ratio = $NF }
  END {
    printf "bench/smarthelper: a helper connection costs %.2f process starts (goal <= %s)\n", ratio, goal
    exit (ratio + 0 <= goal + 0 ? 0 : 1)
  }'
