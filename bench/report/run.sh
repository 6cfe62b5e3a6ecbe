#!/usr/bin/env bash
# The Health report PDF of a drive with 400 days of readings, a saved scan
# and a saved benchmark, made offscreen as the share panel makes it. Prints
# the median time and the file's size.
#
# Goals: under 500 ms (median) and under 1 MB. The program exits 2 when a
# goal is missed.
#   bench/report/run.sh [build folder, default build/default] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
build=${1:-build/default}
program="$build/bench/report/pelloran-report-bench"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target pelloran-report-bench
fi
PELLORAN_HOME=$(mktemp -d)
export PELLORAN_HOME
trap 'rm -rf "$PELLORAN_HOME"' EXIT
QT_QPA_PLATFORM=offscreen "$program" "${2:-11}"
