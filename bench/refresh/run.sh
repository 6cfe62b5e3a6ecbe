#!/usr/bin/env bash
# Whole refreshes of the drive store (pelloran-refresh-bench) over a simulated
# Mac with 32 drives and a year of hourly readings: the read, decoration,
# plan, alerts, readings file and the three shared files.
#
# Goals: the best refresh takes under 500 ms and the process's peak resident
# size stays under 96 MB.
#
#   bench/refresh/run.sh [build folder]      (default: build/default)
#   ROUNDS (default 5) sets how many refreshes are timed.
#
# Exits 1 when a goal is missed, 2 when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
program="$build/bench/refresh/pelloran-refresh-bench"
time_goal="500"
memory_goal="96"

[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
output="$("$program" "${ROUNDS:-5}")"
echo "$output" | sed 's/^/bench\/refresh: /'
echo "$output" | awk -v time_goal="$time_goal" -v memory_goal="$memory_goal" '
  /^best refresh:/ { best = $(NF - 1) }
  /^peak resident size/ { memory = $(NF - 1) }
  /^files published: no/ { missing = 1 }
  END {
    printf "bench/refresh: best refresh %.1f ms (goal < %s ms); peak %.1f MB (goal < %s MB)\n", best, time_goal, memory, memory_goal
    if (missing || best >= time_goal || memory >= memory_goal) exit 1
  }'
