#!/usr/bin/env bash
# What an animated globe costs the running program, as a person sees it: the
# application itself (build/default/Pelloran/pelloran) on a virtual X display
# (Xvfb, 24-bit colour, no compositor), not pinned to a core, showing
#   - the scan demonstration (--demo-scan): the scan's globe with its
#     readout, the figures beside it and the usage graph, a scan playing;
#   - the Health data page of a drive whose self-test runs (the USB hard
#     disk of fixtures/machines/usb-scan.json, whose test runs when the
#     program starts), on its Diagnostics tab: the self-test globe.
# For each it waits 4 s, then reads the program's processor time (user and
# system, /proc/<pid>/stat) over 10 s and the frames the globe painted over
# the same 10 s (the program's --log-globe-frames lines), and prints the
# share of one core next to the frame rate.
#
#   bench/appglobe/run.sh [build folder, default build/default]
#
# Goal: under 20 % of one core for each while its globe animates at the
# frame rate the Parts give it (30 frames a second; under 25 counts as not
# keeping up). Exit status 1 when a goal is missed, 2 when the program or the
# display could not be run. The machine is shared: the load average is
# printed with the figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C
build=${1:-build/default}
program="$build/Pelloran/pelloran"
goal_percent=20
frame_goal=25
warm_seconds=4
measure_seconds=10

[ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (tools/setup installs it)" >&2; exit 2; }
done

work="$(mktemp -d)"
# Pelloran refuses to run as root: as root, it runs as the user nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown nobody:nogroup "$work"
fi
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 140 240); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "run.sh: no free display number" >&2; exit 2; }
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.05
done
[ -e "/tmp/.X11-unix/X$display" ] || { cat "$work/xvfb.log" >&2; echo "run.sh: Xvfb did not start" >&2; exit 2; }

ticks=$(getconf CLK_TCK)

# The program's user and system time, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# The program's frame log so far: "<lines> <frames>", the number of its
# once-a-second lines and the last count they give for a globe ("scan" or "self-test").
frames() { sed -n "s/.*globe frames: scan \([0-9]*\), self-test \([0-9]*\).*/\1 \2/p" "$1" |
  awk -v which="$2" '{ n++; last = (which == "scan" ? $1 : $2) } END { if (n) print n, last }'; }

# measure <name> <globe> <machine file> <click> <arguments…>: runs the
# program, clicks its window at <click> ("x y" in the window, or "-" for no
# click) once it shows, and prints one line.
failed=0
measure() {
  local name=$1 globe=$2 machine=$3 click=$4
  shift 4
  local home="$work/$name"
  mkdir -p "$home/config"
  printf '{"version": 1, "values": {"healthDataTab": "tests"}}\n' > "$home/config/settings.json"
  if [ "${#as_user[@]}" -gt 0 ]; then chown -R nobody:nogroup "$home"; fi
  "${as_user[@]}" env -u PELLORAN_UNDER_TESTS HOME="$home" PELLORAN_HOME="$home" PELLORAN_MACHINE="$machine" \
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$home" \
    "$program" --log-globe-frames "$@" > "$home/log" 2>&1 &
  app_pid=$!
  if [ "$click" != "-" ]; then
    local window=""
    for _ in $(seq 1 100); do
      window=$(DISPLAY=":$display" xdotool search --onlyvisible --name "Pelloran" 2>/dev/null | head -n 1 || true)
      [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] || { tail -n 20 "$home/log" >&2; echo "run.sh: the $name's window never showed" >&2; exit 2; }
    sleep 2 # the drives listed
    # shellcheck disable=SC2086 # "x y"
    DISPLAY=":$display" xdotool mousemove --window "$window" $click click 1
  fi
  local started=""
  for _ in $(seq 1 200); do
    local now
    now=$(frames "$home/log" "$globe")
    if [ -n "$now" ] && [ "${now#* }" -gt 0 ]; then started=1; break; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$started" ]; then
    tail -n 20 "$home/log" >&2
    echo "run.sh: the $name's globe never animated" >&2
    exit 2
  fi
  sleep "$warm_seconds"
  local cpu0 cpu1 log0 log1
  log0=$(frames "$home/log" "$globe")
  cpu0=$(cpu_ticks "$app_pid")
  sleep "$measure_seconds"
  cpu1=$(cpu_ticks "$app_pid")
  log1=$(frames "$home/log" "$globe")
  kill -TERM "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  # The frame rate over the log's own seconds (one line a second).
  awk -v name="$name" -v cpu=$((cpu1 - cpu0)) -v ticks="$ticks" -v seconds="$measure_seconds" \
      -v lines=$(( ${log1% *} - ${log0% *} )) -v frames=$(( ${log1#* } - ${log0#* } )) \
      -v goal="$goal_percent" -v frameGoal="$frame_goal" '
    BEGIN {
      percent = cpu / ticks / seconds * 100
      rate = lines > 0 ? frames / lines : 0
      met = percent < goal && rate >= frameGoal
      printf "%-20s %5.1f %% of one core at %4.1f frames a second (goal: under %d %% at 30 frames a second): %s\n",
             name, percent, rate, goal, met ? "met" : "NOT met"
      exit met ? 0 : 1
    }' || failed=1
}

measure "scan demonstration" scan "$PWD/fixtures/machines/macbook-external.json" - --demo-scan

# The self-test globe: the hard disk of the USB machine (disk7) is running
# its self-test when the program starts, so its Diagnostics show the globe.
# The link opens the drive; a click on "Health data" in the sidebar (the
# second tool, under the three drives attached at the start) opens its
# Diagnostics, the tab kept in the settings. The measurement ends before the
# machine's later drives arrive (30 s after the start).
measure "self-test globe" self-test "$PWD/fixtures/machines/usb-scan.json" "80 297" "pelloran://drive?id=disk7"

echo "load average $(cut -d' ' -f1-3 /proc/loadavg): on a busy machine the figures say more about the machine than the program"
exit "$failed"
