#!/usr/bin/env bash
# Start-up as a user sees it at the end of tools/start: the time from
# starting the application (build/default/Pelloran/pelloran) to the first
# painted frame of its main window that shows the drive store's first read
# of a simulated machine, off screen at device pixel ratio 2. The program
# runs as always (settings, the store and its first read through the read
# pass, the window, its pages, the tray item); its --quit-after-first-frame
# diagnostic prints one line at that frame and quits. The time runs from just
# before the process is started to the arrival of that line, so the program's
# own shutdown afterwards is not counted. Prints the median of the runs.
#
#   bench/startup/run.sh [build folder] [machine file]
#       (defaults: build/default, fixtures/machines/macbook-external.json;
#        RUNS=15 runs after 2 warm-up runs)
#
# Goal: the median stays under 1000 ms. One second is about as long as a
# launch can take and still feel like an immediate answer to the click. On a
# shared 8-core machine under heavy load (load average about 22) the median
# measured 640-740 ms, the fastest runs 430-550 ms, so a median above the goal
# points at the program rather than at noise; before the main window was shown
# at launch (it waited 0.3 s) the same machine measured a median of 1450 ms.
# Exits 1 above the goal, 2 when the program is missing or does not reach
# its first frame with the machine's drives.
#
# Where the time goes (perf over one launch, the main thread's processor
# time to the first frame, about 110 ms on a quiet 8-core machine; the
# default machine):
#   - loading the program: the dynamic linker relocating Qt and the other
#     libraries, about 13 %; Qt's own set-up, about 2 %;
#   - building the window (sidebar, footer, tray item), about 8 %;
#   - the store's first read landing, about 36 %: the window builds the
#     selected drive's overview once, with the read's time, readings and
#     figures already in place (the store tells of its first read only when
#     all of it has landed), and lays out its wrapped texts, each measured
#     once per width; the sidebar lays out its list once;
#   - a refresh landing before the first frame, about 5 %: the sidebar's list
#     and the tray's icon stand as they are when nothing they show changed;
#   - the first frame, about 12 %: the backdrop scaled into the window and the
#     blocks drawn through their entrance pictures.
# Shaping text and loading its faces (HarfBuzz, fontconfig) run through all
# of these, about a third of the whole. Before the store held its first
# read's changes together, the overview was built twice at launch and the
# sidebar's list again at every change told; this computer's launch on an X display took
# 180 ms to the first frame where it now takes 132 ms (medians of 21).
# The backdrop's sky (nearly 24 MB at twice the scale) is drawn on a thread
# of its own meanwhile; the first frame waits for it where the main thread
# gets there first, which a busy machine makes likely (a traced launch at
# load 40 waited 109 ms). It is gone over twice, not four times: stretched
# into place without clearing first, and faded over its fading rows only.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C # EPOCHREALTIME with a decimal point
build="${1:-build/default}"
machine="${2:-fixtures/machines/macbook-external.json}"
program="$build/Pelloran/pelloran"
runs="${RUNS:-15}"
goal_ms="1000"

[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
[ -f "$machine" ] || { echo "run.sh: no machine file $machine" >&2; exit 2; }

home="$(mktemp -d)"
log="$(mktemp)"
trap 'rm -rf "$home" "$log"' EXIT
export PELLORAN_HOME="$home" PELLORAN_MACHINE="$PWD/$machine"
# Pelloran refuses to run as root: as root, it is timed as the user nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home")
fi
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2
unset PELLORAN_UNDER_TESTS

# One start: prints the milliseconds to the first frame, then the line the
# program wrote; waits for the program to end before returning.
start_once() {
  local started arrived line pid status
  started=$EPOCHREALTIME
  exec {from}< <(exec timeout 60 "${as_user[@]}" "$program" --quit-after-first-frame 2>>"$log")
  pid=$!
  IFS= read -r -u "$from" line || line=""
  arrived=$EPOCHREALTIME
  cat <&"$from" > /dev/null
  exec {from}<&-
  status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ] || [[ "$line" != "first frame of the main window, drives listed: "* ]]; then
    echo "run.sh: $program ended with status $status before its first frame (${line:-no line}); its log:" >&2
    tail -n 20 "$log" >&2
    exit 2
  fi
  echo "$(( (${arrived/./} - ${started/./}) / 1000 )) $line"
}

first="$(start_once)"
drives="${first##*: }"
[ "$drives" -gt 0 ] || { echo "run.sh: the first frame listed no drives of $machine" >&2; exit 2; }
start_once > /dev/null # the second warm-up run

times=()
for (( run = 0; run < runs; run++ )); do
  result="$(start_once)"
  times+=("${result%% *}")
done

printf '%s\n' "${times[@]}" | sort -n | awk -v goal="$goal_ms" -v drives="$drives" -v machine="$machine" '
  { value[NR] = $1 }
  END {
    median = NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
    met = median < goal + 0
    printf "start-up to the first frame of the main window with %s drives (%s): median %d ms of %d runs (min %d, max %d; goal < %s ms): %s\n", drives, machine, median, NR, value[1], value[NR], goal, met ? "met" : "NOT met"
    getline load < "/proc/loadavg"
    split(load, average, " ")
    printf "load average %s: on a busy machine the figure says more about the machine than the program\n", average[1]
    exit (met ? 0 : 1)
  }'
