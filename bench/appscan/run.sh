#!/usr/bin/env bash
# A surface scan started the way the app starts one (the drive store, the
# hand-over, the USB transport, the simulated enclosure) against the scan
# engine alone (pelloran-scan-bench), both reading the same file with direct
# I/O; over Bulk-Only and over USB Attached SCSI. Prints each one's
# throughput by round (the scan's own figure: bytes read ÷ the reads' time, as
# the scan card shows it) and the ratio app/engine for each transport.
#
#   bench/appscan/run.sh [file]
#
# Without an argument it reads $APPSCAN_BENCH_FILE (default
# build/default/scan-bench/appscan.img), made once from random data,
# $APPSCAN_BENCH_GIB GiB (default 2). The scans only ever read.
#
# Goal: the app's scan reaches at least 0.95 of the engine's throughput over
# each transport; exit status 1 when it does not. Rounds: $APPSCAN_BENCH_ROUNDS
# (default 6); the three take turns going first.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C

build=${BUILD_DIR:-build/default}
engine="$build/bench/scan/pelloran-scan-bench"
app="$build/bench/appscan/pelloran-appscan-bench"
rounds=${APPSCAN_BENCH_ROUNDS:-6}
for program in "$engine" "$app"; do
  [ -x "$program" ] || { echo "build first: cmake --build --preset default (missing $program)" >&2; exit 1; }
done

# make_file: a file of random data, made once.
source bench/lib/random-file.sh

target=${1:-}
if [ -z "$target" ]; then
  target=${APPSCAN_BENCH_FILE:-$build/scan-bench/appscan.img}
  make_file "$target" "${APPSCAN_BENCH_GIB:-2}"
fi

field() { sed -n "s|^$1: ||p" <<<"$2"; }

engine_runs=() bot_runs=() uas_runs=()
bytes=
check_bytes() {
  local got=$1 who=$2
  if [ -z "$bytes" ]; then bytes=$got; return; fi
  [ "$got" = "$bytes" ] || { echo "$who read $got bytes, the first scan $bytes" >&2; exit 1; }
}
engine_once() {
  out=$("$engine" "$target" 2>/dev/null) || { echo "the engine's scan stopped early:"; echo "$out"; exit 1; }
  check_bytes "$(field bytes "$out")" "the engine"
  engine_runs+=("$(field 'scan MB/s' "$out")")
  last_engine=$out
}
app_once() {
  local transport=$1
  out=$("$app" "$target" --transport "$transport" 2>/dev/null) || { echo "the app's scan ($transport) stopped early:"; echo "$out"; exit 1; }
  check_bytes "$(field bytes "$out")" "the app's scan ($transport)"
  if [ "$transport" = uas ]; then uas_runs+=("$(field 'scan MB/s' "$out")"); last_uas=$out
  else bot_runs+=("$(field 'scan MB/s' "$out")"); last_bot=$out; fi
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Each round runs all three; who goes first turns with the round, so none
# always reads right after another.
order=(engine bulkOnly uas)
for ((round = 1; round <= rounds; round++)); do
  for ((i = 0; i < 3; i++)); do
    who=${order[$(((round - 1 + i) % 3))]}
    if [ "$who" = engine ]; then engine_once; else app_once "$who"; fi
  done
  echo "round $round: engine ${engine_runs[-1]} MB/s, app over Bulk-Only ${bot_runs[-1]} MB/s, app over UAS ${uas_runs[-1]} MB/s" >&2
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The geometric mean of the rounds' own ratios: a gain of whoever reads
# second in a round (a host's cache below) cancels out over the rounds.
ratio() { paste -d' ' <(printf '%s\n' "$@") <(printf '%s\n' "${engine_runs[@]}") |
  awk '{ sum += log($1 / $2); n++ } END { printf "%.3f", exp(sum / n) }'; }
bot_ratio=$(ratio "${bot_runs[@]}")
uas_ratio=$(ratio "${uas_runs[@]}")

echo "== the engine alone on $target (last of $rounds rounds)"
echo "$last_engine"
echo "== the app's scan over Bulk-Only (last round)"
echo "$last_bot"
echo "== the app's scan over USB Attached SCSI (last round)"
echo "$last_uas"
echo "engine MB/s by round:          ${engine_runs[*]} (median $(median "${engine_runs[@]}"))"
echo "app over Bulk-Only MB/s:       ${bot_runs[*]} (median $(median "${bot_runs[@]}"))"
echo "app over UAS MB/s:             ${uas_runs[*]} (median $(median "${uas_runs[@]}"))"
echo "load average (1, 5, 15 min) on $(nproc) processors: $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
met=0
for pair in "Bulk-Only:$bot_ratio" "UAS:$uas_ratio"; do
  name=${pair%%:*} r=${pair#*:}
  awk -v n="$name" -v r="$r" 'BEGIN { printf "throughput ratio app over %s / engine: %.3f (goal 0.95: %s)\n", n, r, (r >= 0.95 ? "met" : "NOT met") }'
  awk -v r="$r" 'BEGIN { exit !(r >= 0.95) }' || met=1
done
exit $met
