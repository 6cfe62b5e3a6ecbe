#!/usr/bin/env bash
# Surface scan against dd: both read the same bytes with direct I/O, one
# request of 512 KiB at a time; prints each one's throughput and their ratio.
#
#   bench/scan/run.sh [block device or file]
#
# Without an argument it scans the disk that holds /. When that disk cannot be
# opened (a container, no rights), it reads a large file on the same disk
# instead, made once from random data: $SCAN_BENCH_FILE (default
# build/scan-bench/large.img, $SCAN_BENCH_GIB GiB, default 8). Either way the
# scan only ever reads.
#
# Goal: the scan reaches at least 0.95 of dd's throughput, and its peak
# resident size does not grow with the size of what it reads. Rounds:
# $SCAN_BENCH_ROUNDS (default 6; keep it even so each order runs as often).
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C

build=${BUILD_DIR:-build/default}
program="$build/bench/scan/pelloran-scan-bench"
rounds=${SCAN_BENCH_ROUNDS:-6}
[ -x "$program" ] || { echo "build first: cmake --build --preset default (missing $program)" >&2; exit 1; }

can_read() { dd if="$1" of=/dev/null bs=512K count=1 iflag=direct status=none 2>/dev/null; }

# make_file: a file of random data, made once.
source bench/lib/random-file.sh

target=${1:-}
small=
if [ -z "$target" ]; then
  source=$(findmnt -no SOURCE /)
  name=$(basename "$(readlink -f "$source")")
  # A partition's whole disk is its parent in /sys/class/block.
  if [ -e "/sys/class/block/$name/partition" ]; then
    name=$(basename "$(readlink -f "/sys/class/block/$name/..")")
  fi
  if [[ "$name" =~ ^[a-z0-9]+$ ]] && [ -d "/sys/block/$name" ] && can_read "/dev/$name"; then
    target="/dev/$name"
    echo "disk holding /: $target" >&2
  else
    echo "the disk holding / (${name:-unknown}) cannot be opened here; reading a file on it instead" >&2
    target=${SCAN_BENCH_FILE:-$build/scan-bench/large.img}
    make_file "$target" "${SCAN_BENCH_GIB:-8}"
    small="$build/scan-bench/small.img"
    make_file "$small" 1
  fi
fi

field() { sed -n "s|^$1: ||p" <<<"$2"; }

scan_once() {
  out=$("$program" "$target" 2>/dev/null) || { echo "scan stopped early:"; echo "$out"; exit 1; }
  bytes=$(field bytes "$out")
  scan_runs+=("$(field 'MB/s' "$out")")
  last_scan=$out
}
dd_once() {
  local line dd_bytes dd_seconds
  line=$(dd if="$target" of=/dev/null bs=512K iflag=direct,count_bytes count="$bytes" 2>&1 | tail -1)
  dd_bytes=$(awk '{print $1}' <<<"$line")
  dd_seconds=$(awk '{print $(NF-3)}' <<<"$line")
  [ "$dd_bytes" = "$bytes" ] || { echo "dd read $dd_bytes bytes, the scan $bytes" >&2; exit 1; }
  dd_runs+=("$(awk -v b="$bytes" -v s="$dd_seconds" 'BEGIN { printf "%.1f", b / s / 1e6 }')")
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# The byte count comes from the scan; then the two take turns going first, so
# neither always reads right after the other.
scan_runs=() dd_runs=()
scan_once
dd_once
echo "round 1: scan ${scan_runs[-1]} MB/s, dd ${dd_runs[-1]} MB/s" >&2
for ((round = 2; round <= rounds; round++)); do
  if ((round % 2 == 0)); then dd_once; scan_once; else scan_once; dd_once; fi
  echo "round $round: scan ${scan_runs[-1]} MB/s, dd ${dd_runs[-1]} MB/s" >&2
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
scan_mbps=$(median "${scan_runs[@]}")
dd_mbps=$(median "${dd_runs[@]}")
# The disk below may be shared and cached by a host: whoever reads second in a
# round can gain. Rounds alternate who goes first, and the ratio is the
# geometric mean of the rounds' own ratios, so that gain cancels out.
ratio=$(paste -d' ' <(printf '%s\n' "${scan_runs[@]}") <(printf '%s\n' "${dd_runs[@]}") |
  awk '{ sum += log($1 / $2); n++ } END { printf "%.3f", exp(sum / n) }')

echo "== scan of $target (last of $rounds rounds)"
echo "$last_scan"
echo "== dd if=$target of=/dev/null bs=512K iflag=direct (same $bytes bytes)"
echo "scan MB/s by round: ${scan_runs[*]} (median $scan_mbps)"
echo "dd MB/s by round:   ${dd_runs[*]} (median $dd_mbps)"
echo "load average (1, 5, 15 min) on $(nproc) processors: $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
awk -v r="$ratio" 'BEGIN { printf "throughput ratio scan/dd: %.3f (goal 0.95: %s)\n", r, (r >= 0.95 ? "met" : "NOT met") }'

if [ -n "$small" ]; then
  small_out=$("$program" "$small" 2>/dev/null)
  echo "== peak resident size by size read"
  echo "$(field bytes "$small_out") bytes: $(field 'peak resident KiB' "$small_out") KiB"
  echo "$bytes bytes: $(field 'peak resident KiB' "$last_scan") KiB"
fi
