#!/usr/bin/env bash
# The desktop widget process (PelloranWidget) as a user leaves it: three
# widgets placed, on a simulated machine whose published state is stale so
# the widgets read the drives themselves, idle for a minute on Qt's offscreen
# platform. Measures its resident memory at the end and the processor time it
# used during the minute; then times the widget's own reading of the
# simulated drives (pelloran-widget-bench).
#
# Goals: under 60 MB resident, under 0.1 s of processor time in the idle
# minute, and the own reading under 100 ms (the median round).
#
#   bench/widget/run.sh [build folder]      (default: build/default)
#   IDLE_SECONDS (default 60) sets the idle time.
#
# Exits 1 when a goal is missed, 2 when a program is missing or it runs as root.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
widget="$build/PelloranWidget/PelloranWidget"
bench="$build/bench/widget/pelloran-widget-bench"
machine="$(pwd)/fixtures/machines/read-pass.json"
idle="${IDLE_SECONDS:-60}"
memory_goal=60
cpu_goal=0.1
reading_goal=100

# The widget process, like the application, refuses to run as root.
if [ "$(id -u)" -eq 0 ]; then
  echo "run.sh: run it as an ordinary user (the widget process does not run as root)" >&2
  exit 2
fi
for program in "$widget" "$bench"; do
  [ -x "$program" ] || { echo "run.sh: build $program first (cmake --build --preset default)" >&2; exit 2; }
done

home="$(mktemp -d)"
trap 'kill "$pid" 2> /dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/config"
cat > "$home/config/desktop-widgets.json" <<'JSON'
{"version": 1, "widgets": [
  {"id": "small", "family": "systemSmall", "x": 20, "y": 20, "configuration": {"drive": null, "stat": "healthScore"}},
  {"id": "medium", "family": "systemMedium", "x": 200, "y": 20, "configuration": {"drive": null}},
  {"id": "large", "family": "systemLarge", "x": 20, "y": 200, "configuration": {"drive": null, "first": "volumes"}}
]}
JSON

PELLORAN_HOME="$home" PELLORAN_MACHINE="$machine" QT_QPA_PLATFORM=offscreen "$widget" > "$home/widget.log" 2>&1 &
pid=$!
# Ticks of processor time (user + system) so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Started once its first round has been logged.
for _ in $(seq 1 300); do
  grep -q "timeline:" "$home/widget.log" 2> /dev/null && break
  kill -0 "$pid" 2> /dev/null || { cat "$home/widget.log" >&2; echo "run.sh: the widget process ended" >&2; exit 1; }
  sleep 0.1
done
sleep 2
before="$(ticks)"
sleep "$idle"
after="$(ticks)"
resident_kb="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")"
hz="$(getconf CLK_TCK)"
kill "$pid"
wait "$pid" 2> /dev/null || true

reading="$("$bench")"
echo "$reading" | sed 's/^/bench\/widget: /'
echo "$reading" | awk -v resident_kb="$resident_kb" -v before="$before" -v after="$after" -v hz="$hz" -v idle="$idle" \
  -v memory_goal="$memory_goal" -v cpu_goal="$cpu_goal" -v reading_goal="$reading_goal" '
  /^own reading median/ { median = $(NF - 1) }
  END {
    memory = resident_kb / 1024
    cpu = (after - before) / hz * 60 / idle
    printf "bench/widget: three widgets idle: %.1f MB resident (goal < %s MB), %.3f s of processor time a minute (goal < %s s)\n",
      memory, memory_goal, cpu, cpu_goal
    printf "bench/widget: own reading %.2f ms (goal < %s ms)\n", median, reading_goal
    failed = 0
    if (memory >= memory_goal) { print "bench/widget: memory goal missed"; failed = 1 }
    if (cpu >= cpu_goal) { print "bench/widget: processor-time goal missed"; failed = 1 }
    if (median >= reading_goal) { print "bench/widget: reading goal missed"; failed = 1 }
    exit failed
  }'
