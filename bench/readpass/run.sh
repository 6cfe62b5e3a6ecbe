#!/usr/bin/env bash
# Whole drive read passes (pelloran-readpass-bench): a simulated machine with
# 32 drives whose every command takes a drive's time, read side by side as the
# application reads them and one drive at a time; then this computer's drives
# through the SMART helper and in-process, or a line saying why not.
#
# Goals: the side-by-side pass takes at most a quarter of the one-at-a-time
# pass (a slow drive holds only its own read), and the process's peak resident
# size stays under 48 MB.
#
#   bench/readpass/run.sh [build folder]      (default: build/default)
#   COMMAND_MS (default 5) and ROUNDS (default 5) set the simulated command
#   time and how many passes of each kind are timed (the best counts).
#
# Exits 1 when a goal is missed, 2 when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
program="$build/bench/readpass/pelloran-readpass-bench"
ratio_goal="0.25"
memory_goal="48"

[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
output="$("$program" "${COMMAND_MS:-5}" "${ROUNDS:-5}")"
echo "$output" | sed 's/^/bench\/readpass: /'
echo "$output" | awk -v ratio_goal="$ratio_goal" -v memory_goal="$memory_goal" '
  /^side by side \/ one at a time/ { ratio = $NF }
  /^peak resident size/ { memory = $(NF - 1) }
  END {
    printf "bench/readpass: side by side takes %.3f of one at a time (goal <= %s); peak %.1f MB (goal < %s MB)\n",
           ratio, ratio_goal, memory, memory_goal
    exit (ratio + 0 <= ratio_goal + 0 && memory + 0 < memory_goal + 0 ? 0 : 1)
  }'
