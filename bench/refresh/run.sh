#!/usr/bin/env bash
# Whole refreshes of the drive store (pelloran-refresh-bench) over a simulated
# Mac with 32 drives and the longest history the settings allow: 400 days of
# hourly readings of every drive (307,200 readings). The read, decoration,
# plan, alerts, readings file and the three shared files.
#
# Goals: no refresh takes 100 ms or more of the store's thread (the
# application's main thread; the first refresh reads readings.json, the
# first two write it), and the process's peak resident size stays under
# 150 MB.
#
#   bench/refresh/run.sh [build folder]      (default: build/default)
#   ROUNDS (default 5) sets how many refreshes are timed.
#
# Exits 1 when a goal is missed, 2 when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C
build="${1:-build/default}"
program="$build/bench/refresh/pelloran-refresh-bench"
time_goal="100"
memory_goal="150"

[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
echo "bench/refresh: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
output="$("$program" "${ROUNDS:-5}")" || status=$?
echo "$output" | sed 's/^/bench\/refresh: /'
echo "$output" | awk -v time_goal="$time_goal" -v memory_goal="$memory_goal" -v status="${status:-0}" '
  /^most main-thread time of a refresh:/ { most = $(NF - 1) }
  /^peak resident size/ { memory = $(NF - 1) }
  END {
    time_met = most != "" && most < time_goal
    memory_met = memory != "" && memory < memory_goal
    printf "bench/refresh: most main-thread time of a refresh %.1f ms (goal < %s ms: %s)\n", most, time_goal, time_met ? "met" : "NOT met"
    printf "bench/refresh: peak resident size %.1f MB (goal < %s MB: %s)\n", memory, memory_goal, memory_met ? "met" : "NOT met"
    if (status != 0) print "bench/refresh: the program failed (files not published, or readings.json not what the store holds)"
    if (status != 0 || !time_met || !memory_met) exit 1
  }'
