#!/usr/bin/env bash
# The drive benchmark's engine against fio: both run the same four tests in
# the same folder, one request at a time with direct I/O — a 1,000,000,000-byte
# file created empty, written and read in 8 MiB requests (the writes flushed at
# the end, inside the time), then 3 s of random 4 KiB reads and of random 4 KiB
# writes (flushed, inside the time) within its first 256 MiB, one random buffer
# written again and again unchanged. Prints both speeds and their ratio per test.
#
#   bench/benchmark/run.sh [folder]
#
# The folder must allow direct I/O and hold 2 GB (default: build/benchmark-bench,
# on the disk of the working tree). Runs of the four tests: $BENCHMARK_BENCH_RUNS
# (default 24, eight benchmarks' worth: on a shared disk a 12-run median
# still strays past 5 % about one time in three). Goal: each of
# the engine's four figures within 5 % of fio's (the median of the runs' ratios).
#
# How the two are kept comparable:
# - Each run starts both afresh: the engine opens a new test bed (a new file and
#   new buffers) and fio's file is removed, so both write a new file through
#   the run, as a benchmark's first run does. fio lays nothing out in advance
#   (fallocate=none) and writes one random buffer unchanged (scramble_buffers=0).
# - Both move their 8 MiB blocks from buffers in huge pages. With direct I/O
#   the kernel cuts a request wherever the physical memory behind the buffer
#   breaks, and on a virtual disk each request costs: from ordinary 4 KiB pages
#   an 8 MiB request reached the disk in up to about 20 requests, from huge
#   pages in 2 (the disk takes at most 4 MiB at once), and the sequential speed
#   followed that count (about 1,000 against about 9,000 MB/s here). With ordinary pages the layout
#   was a draw per process: the engine drew once for its write and read turns,
#   fio afresh for each job (often more favourably, right after the write job
#   had given its memory back), and the ratio of two draws decided the
#   comparison (from half of fio's sequential read speed to twice it). The
#   engine asks for huge pages itself; fio can take them only from a file, so
#   its sequential jobs map their buffer from a small tmpfs with huge pages,
#   mounted for each job in a private mount namespace (with a user namespace
#   when not run as root) that nobody else sees and that goes with the job.
#   Where that is impossible the script says so, and the sequential figures
#   then do not compare like for like. The disk requests per 8 MiB of each
#   sequential turn are printed beside its speed (other programs on a shared
#   disk add to them).
# - fio's read job asks for the file its write job left: 998,244,352 bytes, its
#   whole 8 MiB blocks. Asked for 1,000,000,000 bytes, it found the file short
#   and first wrote all of it again through the page cache (about 1 GB more
#   written, outside its time), so it read while the disk was still busy with
#   that (a third slower than a second read of the same file) and its turn
#   counted those writes among its requests. It reads the same blocks either
#   way.
# - Both run at one raised priority (nice $BENCHMARK_BENCH_NICE, default -10,
#   when allowed). On a machine whose processors are all busy, a program doing
#   one small request at a time waits for a processor after every request, and
#   the random tests then measure that wait as much as the disk: at the normal
#   priority fio's random figures came out up to twice the engine's, and a bare
#   pread loop fared no better than the engine; with both raised alike the
#   engine's and fio's agreed.
# - The two take turns test by test, and for each test who goes first changes
#   from run to run, so a shared disk that speeds up or slows down, or that
#   favours whoever comes second, weighs on both alike.
#
# What stays different, by definition: fio moves whole 8 MiB blocks only, so its
# sequential figures cover 998,244,352 of the 1,000,000,000 bytes; the engine
# also moves the 1,755,648-byte tail in one shorter request (under 0.2 % of the
# time). fio's figure is its bytes over its job time, which takes in the final
# flush of the write jobs, as the engine's does.
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C

build=${BUILD_DIR:-build/default}
program="$build/bench/benchmark/pelloran-benchmark-bench"
folder=${1:-$build/benchmark-bench}
runs=${BENCHMARK_BENCH_RUNS:-24}
file_bytes=1000000000
random_bytes=268435456
whole_blocks_bytes=$((file_bytes / 8388608 * 8388608)) # what fio's write job leaves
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

# The disk's request counters (/sys/class/block/<disk>/stat), when the folder's
# file system sits on a block device the kernel names there.
stat_file=""
source_device=$(df --output=source "$folder" | tail -n 1)
[ -r "/sys/class/block/$(basename "$source_device")/stat" ] && stat_file="/sys/class/block/$(basename "$source_device")/stat"
requests() { [ -n "$stat_file" ] && awk '{ print $1 + $5 }' "$stat_file" || echo 0; } # reads + writes completed

# One priority for both, raised when allowed.
priority=${BENCHMARK_BENCH_NICE:--10}
if [ "$(nice -n "$priority" nice 2>/dev/null)" != "$(($(nice) + priority))" ]; then
  echo "note: not allowed to run at nice $priority; on a busy machine the random figures then measure waiting for a processor too" >&2
  priority=0
fi
nicely() { nice -n "$priority" "$@"; }

names=(seq-read seq-write rand-read rand-write) # by test index
order=(1 0 2 3)                                  # the running order
declare -A engine fio_mbps

# fio's sequential buffer: a 16 MiB file on a tmpfs that allocates huge pages,
# mounted in a mount namespace of the job's own over an empty folder (so it is
# gone with the job) and written through before fio starts, so the huge pages
# are in place outside fio's time.
huge_dir=$(mktemp -d)
fio_buffer=()
if [ "$(id -u)" -eq 0 ]; then in_private=(unshare --mount --propagation private)
else in_private=(unshare --mount --propagation private --map-root-user); fi
in_huge_tmpfs=("${in_private[@]}" sh -c 'mount -t tmpfs -o size=16m,huge=always,mode=0700 pelloran-bench "$0" &&
  head -c 16777216 /dev/zero >"$0/buffer" && exec "$@"' "$huge_dir")
huge_buffer=no
if "${in_huge_tmpfs[@]}" true 2>/dev/null; then huge_buffer=yes
else echo "note: cannot give fio a buffer in huge pages (no private tmpfs with huge pages here); the sequential figures do not compare like for like" >&2; fi
engine_log=$(mktemp)
fio_file="$folder/fio-benchmark.tmp"
ENGINE_PID=""
stop_engine() {
  if [ -n "$ENGINE_PID" ]; then
    [ -n "${ENGINE[1]:-}" ] && exec {ENGINE[1]}>&-
    wait "$ENGINE_PID" || true
    ENGINE_PID=""
  fi
}
cleanup() {
  [ -n "$ENGINE_PID" ] && kill "$ENGINE_PID" 2>/dev/null || true
  rm -f "$fio_file" "$engine_log"
  rmdir "$huge_dir" 2>/dev/null || true
}
trap cleanup EXIT

engine_test() { # run test → MB/s
  local mbps
  echo "$1 $2" >&"${ENGINE[1]}"
  read -r mbps <&"${ENGINE[0]}" || { echo "the engine stopped:" >&2; cat "$engine_log" >&2; exit 1; }
  echo "$mbps"
}

fio_job() {
  nicely "${fio_buffer[@]}" fio --name="$1" --filename="$fio_file" --rw="$2" --bs="$3" --size="$4" --direct=1 \
    --ioengine=psync --iodepth=1 --numjobs=1 --fallocate=none --scramble_buffers=0 --output-format=terse \
    --terse-version=3 "${@:5}"
}
fio_sequential_job() { # fio_job's arguments; its buffer from huge pages where it can have them
  if [ "$huge_buffer" = yes ]; then fio_buffer=("${in_huge_tmpfs[@]}"); fio_job "$@" --mem=mmapshared:"$huge_dir/buffer"
  else fio_buffer=(); fio_job "$@"; fi
  fio_buffer=()
}
# MB/s (10^6 bytes per second) from a terse line: bandwidth in KiB/s, field 7 for reads, 48 for writes.
terse_mbps() { awk -F';' -v field="$2" '{ printf "%.1f", $field * 1024 / 1e6 }' <<<"$1"; }
fio_test() { # test → MB/s
  case $1 in
    1) terse_mbps "$(fio_sequential_job seq-write write 8m "$file_bytes" --end_fsync=1)" 48 ;;
    0) terse_mbps "$(fio_sequential_job seq-read read 8m "$whole_blocks_bytes")" 7 ;;
    2) terse_mbps "$(fio_job rand-read randread 4k "$random_bytes" --time_based --runtime=3 --norandommap --randrepeat=0)" 7 ;;
    3) terse_mbps "$(fio_job rand-write randwrite 4k "$random_bytes" --time_based --runtime=3 --norandommap \
         --randrepeat=0 --end_fsync=1)" 48 ;;
  esac
}

# One turn: "MB/s", and for a sequential test the disk requests per 8 MiB
# ("MB/s n"; "-" when the disk's counters are unknown).
turn() { # engine|fio run test
  local before after mbps
  before=$(requests)
  if [ "$1" = engine ]; then mbps=$(engine_test "$2" "$3"); else mbps=$(fio_test "$3"); fi
  after=$(requests)
  if (($3 >= 2)); then echo "$mbps"
  elif [ -n "$stat_file" ]; then echo "$mbps $(awk -v n=$((after - before)) -v b="$file_bytes" 'BEGIN { printf "%.0f", n * 8388608 / b }')"
  else echo "$mbps -"; fi
}
shown() { if [[ $1 == *" "* ]]; then echo "${1%% *} (${1#* }/8MiB)"; else echo "$1"; fi; }

declare -A engine_requests fio_requests
engine_huge_runs=0
for ((run = 0; run < runs; run++)); do
  line="run $((run + 1)):"
  # Both start afresh: no file, new buffers; the last run's removals reach the disk first.
  rm -f "$fio_file"
  sync -f "$folder"
  coproc ENGINE { exec nice -n "$priority" "$program" "$folder" --serve 2>>"$engine_log"; }
  # Ready once it has said how it reaches the file.
  until [ "$(grep -c '^direct:' "$engine_log")" -gt "$run" ]; do
    kill -0 "$ENGINE_PID" 2>/dev/null || { echo "the engine stopped:" >&2; cat "$engine_log" >&2; exit 1; }
    sleep 0.05
  done
  # Its large buffer filled at the start: in huge pages or not (kB).
  huge_kb=$(awk '/^AnonHugePages:/ { print $2 }' "/proc/$ENGINE_PID/smaps_rollup" 2>/dev/null || true)
  ((${huge_kb:-0} >= 8192)) && engine_huge_runs=$((engine_huge_runs + 1))
  for place in 0 1 2 3; do
    test=${order[$place]}
    # Who goes first changes from test to test and, for each test, from run to run.
    if (((run + place) % 2 == 0)); then e=$(turn engine "$run" "$test"); f=$(turn fio "$run" "$test")
    else f=$(turn fio "$run" "$test"); e=$(turn engine "$run" "$test"); fi
    engine[$test]+="${e%% *} "
    fio_mbps[$test]+="${f%% *} "
    if ((test < 2)); then engine_requests[$test]+="${e#* } "; fio_requests[$test]+="${f#* } "; fi
    line+=" ${names[$test]} $(shown "$e") / $(shown "$f")"
  done
  stop_engine
  echo "$line (engine / fio MB/s)" >&2
done
if [ "$(grep -c '^direct: yes' "$engine_log")" -ne "$runs" ]; then
  echo "the engine did not use direct I/O in $folder:" >&2
  cat "$engine_log" >&2
  exit 1
fi

echo "8 MiB buffers in huge pages: the engine's in $engine_huge_runs of $runs runs, fio's: $huge_buffer"
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "== $folder: $file_bytes-byte files, $runs runs of the four tests, taking turns, both at nice $priority (MB/s)"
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
  if ((test < 2)) && [ -n "$stat_file" ]; then
    # Like for like: the turns in which both reached the disk in about as many requests.
    alike=$(paste -d' ' <(tr ' ' '\n' <<<"${engine[$test]}" | sed '/^$/d') <(tr ' ' '\n' <<<"${fio_mbps[$test]}" | sed '/^$/d') \
        <(tr ' ' '\n' <<<"${engine_requests[$test]}" | sed '/^$/d') <(tr ' ' '\n' <<<"${fio_requests[$test]}" | sed '/^$/d') |
      awk '{ d = $3 - $4; if (d < 0) d = -d; m = ($3 > $4) ? $3 : $4; if (d <= 1 || d <= 0.15 * m) printf "%.3f ", $1 / $2 }')
    count=$(wc -w <<<"$alike")
    printf '           disk requests per 8 MiB, engine: %s\n                                    fio:    %s\n' \
      "${engine_requests[$test]}" "${fio_requests[$test]}"
    if ((count > 0)); then
      printf '           like for like (turns with about as many requests, %d of %d): engine/fio median %.3f\n' \
        "$count" "$runs" "$(median "$alike")"
    fi
  fi
done
cat <<'NOTE'
Differences that are no fault of either program:
- fio moves whole 8 MiB blocks only, so its sequential figures cover 998,244,352
  of the 1,000,000,000 bytes; the engine also moves the 1,755,648-byte tail in
  one shorter request (under 0.2 % of the time).
- With direct I/O the kernel cuts each 8 MiB request where the physical memory
  behind the buffer breaks, so a sequential turn's speed follows the number of
  disk requests it took. Both buffers lie in huge pages (about 2 requests per
  8 MiB); more in a turn means other programs shared the disk, or a buffer
  without huge pages (up to about 20), and such turns do not compare like for
  like.
NOTE
echo "goal, each figure within 5 % of fio's: $([ "$met" = yes ] && echo met || echo NOT met)"
