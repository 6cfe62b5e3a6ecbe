#!/usr/bin/env bash
# Each page of one drive (the internal SSD of the sample drives), built by the
# application's own page factory over a drive store holding 400 days of hourly
# readings of it, laid out at the page's width and painted off screen at
# device pixel ratio 2. Prints the median time per page over RUNS runs
# (default 25) after a warm-up: the main thread's processor time, on which
# the goal is judged, and the wall time.
#
# Goal: under 50 ms per page on this machine.
#   bench/pages/healthdata.sh [build folder, default build/default] [page]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
program="$build/bench/pages/pelloran-healthdata-pages-bench"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target pelloran-healthdata-pages-bench
fi
QT_QPA_PLATFORM=offscreen LC_ALL=C "$program" "${RUNS:-25}" "${2:-}"
