#!/usr/bin/env bash
# The drive benchmark's engine against fio: both run the same four tests in
# the same folder, one request at a time with direct I/O — a 1,000,000,000-byte
# file written and read in 8 MiB requests (the writes flushed at the end,
# inside the time), then 3 s of random 4 KiB reads and of random 4 KiB writes
# (flushed) within its first 256 MiB. Each keeps its own file for the whole
# comparison, as a benchmark keeps its file for its three runs. The two take
# turns test by test, and for each test who goes first changes from run to
# run, so a shared disk that speeds up or slows down, or that favours whoever
# comes second, weighs on both alike. Prints both speeds and their ratio per test.
#
#   bench/benchmark/run.sh [folder]
#
# The folder must allow direct I/O and hold 2 GB (default: build/benchmark-bench,
# on the disk of the working tree). Runs of the four tests: $BENCHMARK_BENCH_RUNS
# (default 12, four benchmarks' worth: a shared disk needs many). Goal: each of
# the engine's four figures within 5 % of fio's (the median of the runs' ratios).
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C

build=${BUILD_DIR:-build/default}
program="$build/bench/benchmark/pelloran-benchmark-bench"
folder=${1:-$build/benchmark-bench}
runs=${BENCHMARK_BENCH_RUNS:-12}
file_bytes=1000000000
random_bytes=268435456
[ -x "$program" ] || { echo "build first: cmake --build --preset default (missing $program)" >&2; exit 1; }
command -v fio >/dev/null || { echo "fio is missing: run tools/setup" >&2; exit 1; }
mkdir -p "$folder"
probe="$folder/.direct-io-probe"
if ! dd if=/dev/zero of="$probe" bs=4096 count=1 oflag=direct status=none 2>/dev/null; then
  rm -f "$probe"
  echo "$folder does not allow direct I/O; name another folder" >&2
  exit 1
fi
rm -f "$probe"

names=(seq-read seq-write rand-read rand-write) # by test index
order=(1 0 2 3)                                  # the running order
declare -A engine fio_mbps

engine_log=$(mktemp)
fio_file="$folder/fio-benchmark.tmp"
cleanup() {
  [ -n "${ENGINE_PID:-}" ] && kill "$ENGINE_PID" 2>/dev/null || true
  rm -f "$fio_file" "$engine_log"
}
trap cleanup EXIT
rm -f "$fio_file"
coproc ENGINE { exec "$program" "$folder" --serve 2>"$engine_log"; }

engine_test() { # run test → MB/s
  local mbps
  echo "$1 $2" >&"${ENGINE[1]}"
  read -r mbps <&"${ENGINE[0]}" || { echo "the engine stopped:" >&2; cat "$engine_log" >&2; exit 1; }
  echo "$mbps"
}

fio_job() {
  fio --name="$1" --filename="$fio_file" --rw="$2" --bs="$3" --size="$4" --direct=1 --ioengine=psync \
    --iodepth=1 --numjobs=1 --output-format=terse --terse-version=3 "${@:5}"
}
# MB/s (10^6 bytes per second) from a terse line: bandwidth in KiB/s, field 7 for reads, 48 for writes.
terse_mbps() { awk -F';' -v field="$2" '{ printf "%.1f", $field * 1024 / 1e6 }' <<<"$1"; }
fio_test() { # test → MB/s
  case $1 in
    1) terse_mbps "$(fio_job seq-write write 8m "$file_bytes" --end_fsync=1)" 48 ;;
    0) terse_mbps "$(fio_job seq-read read 8m "$file_bytes")" 7 ;;
    2) terse_mbps "$(fio_job rand-read randread 4k "$random_bytes" --time_based --runtime=3 --norandommap --randrepeat=0)" 7 ;;
    3) terse_mbps "$(fio_job rand-write randwrite 4k "$random_bytes" --time_based --runtime=3 --norandommap \
         --randrepeat=0 --end_fsync=1)" 48 ;;
  esac
}

for ((run = 0; run < runs; run++)); do
  line="run $((run + 1)):"
  for place in 0 1 2 3; do
    test=${order[$place]}
    # Who goes first changes from test to test and, for each test, from run to run.
    if (((run + place) % 2 == 0)); then e=$(engine_test "$run" "$test"); f=$(fio_test "$test")
    else f=$(fio_test "$test"); e=$(engine_test "$run" "$test"); fi
    engine[$test]+="$e "
    fio_mbps[$test]+="$f "
    line+=" ${names[$test]} $e/$f"
  done
  echo "$line (engine/fio MB/s)" >&2
done
exec {ENGINE[1]}>&-
wait "$ENGINE_PID" || true
grep -q '^direct: yes' "$engine_log" || { echo "the engine did not use direct I/O in $folder:" >&2; cat "$engine_log" >&2; exit 1; }

median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "== $folder: $file_bytes-byte files, $runs runs of the four tests, taking turns (MB/s)"
met=yes
for test in 0 1 2 3; do
  # Each turn's own ratio; the median of them is the figure (a shared disk
  # throws single turns far off), their geometric mean is shown beside it.
  ratios=$(paste -d' ' <(tr ' ' '\n' <<<"${engine[$test]}" | sed '/^$/d') <(tr ' ' '\n' <<<"${fio_mbps[$test]}" | sed '/^$/d') |
    awk '{ printf "%.3f ", $1 / $2 }')
  ratio=$(median "$ratios")
  mean=$(tr ' ' '\n' <<<"$ratios" | sed '/^$/d' | awk '{ sum += log($1); n++ } END { printf "%.3f", exp(sum / n) }')
  within=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.95 && r <= 1.05) ? "yes" : "no" }')
  [ "$within" = yes ] || met=no
  printf '%-10s engine median %7s  fio median %7s  engine/fio: median %.3f, geometric mean %s (within 5%%: %s)\n' \
    "${names[$test]}" "$(median "${engine[$test]}")" "$(median "${fio_mbps[$test]}")" "$ratio" "$mean" "$within"
  printf '           engine: %s\n           fio:    %s\n' "${engine[$test]}" "${fio_mbps[$test]}"
done
echo "goal, each figure within 5 % of fio's: $([ "$met" = yes ] && echo met || echo NOT met)"
