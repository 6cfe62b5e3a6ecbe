#!/usr/bin/env bash
# readings.json at its largest use: 400 days of hourly readings of 8 drives
# (76,800 readings), made by the benchmark. Loads and saves it with the app's
# code (pelloran-readings-bench roundtrip) and with Python's json module
# (json.load, then json.dump) in one run, and prints both times and their
# ratio, then the app's peak resident size against the file's size.
#
# Goals: our load plus save takes at most as long as Python's (ratio <= 1.0),
# and its peak memory is at most 3x the file's size.
#   bench/readings/run.sh [build folder, default build/default]   (RUNS=n to change the run count)
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C
build=${1:-build/default}
program="$build/bench/readings/pelloran-readings-bench"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target pelloran-readings-bench
fi

work="$build/readings-bench"
mkdir -p "$work"
file="$work/readings.json"
"$program" generate "$file" >/dev/null
bytes=$(stat -c %s "$file")
count=$(grep -o '"driveID"' "$file" | wc -l)
echo "bench/readings: $file, $count readings, $bytes bytes"

python_roundtrip='import json,sys; json.dump(json.load(open(sys.argv[1])), open(sys.argv[2],"w"))'
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
hyperfine --shell=none --warmup 2 --runs "${RUNS:-10}" --export-csv "$csv" \
  --command-name pelloran "$program roundtrip $file $work/out-pelloran.json" \
  --command-name python "python3 -c '$python_roundtrip' $file $work/out-python.json" >&2

# Both wrote what they read.
cmp -s <(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])) == json.load(open(sys.argv[2])))' \
           "$file" "$work/out-pelloran.json") <(echo True) || { echo "our copy differs from the file" >&2; exit 1; }

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
ours_kib=$(peak_kib "$program" roundtrip "$file" "$work/out-pelloran.json")
python_kib=$(peak_kib python3 -c "$python_roundtrip" "$file" "$work/out-python.json")

awk -F, -v bytes="$bytes" -v ours="$ours_kib" -v python="$python_kib" '
  NR > 1 { mean[$1] = $2 }
  END {
    ratio = mean["pelloran"] / mean["python"]
    memory = ours * 1024 / bytes
    printf "bench/readings: load + save: pelloran %.0f ms, python %.0f ms, ratio %.2f (goal <= 1.0)\n",
           mean["pelloran"] * 1000, mean["python"] * 1000, ratio
    printf "bench/readings: peak memory: pelloran %.1f MB = %.2fx the file (goal <= 3.0), python %.1f MB\n",
           ours * 1024 / 1e6, memory, python * 1024 / 1e6
    exit (ratio <= 1.0 && memory <= 3.0 ? 0 : 1)
  }' "$csv"
