#!/usr/bin/env bash
# The drive pages at their largest use: 400 days × 24 readings of one drive,
# each page built and painted offscreen. Prints the median time per page and
# theme, and the memory the trend series and the forecast's points take
# against the readings' own size.
#
# Goals: under 50 ms per page (median); memory under 2x the readings'.
#
# The program runs on one processor (taskset): Qt's raster engine hands
# large fills to helper threads, which on a machine shared with other work
# wait for cores and spin, so the page's own cost only shows on one core.
#   bench/trendpages/run.sh [build folder, default build/default] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
build=${1:-build/default}
program="$build/bench/trendpages/pelloran-trendpages-bench"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target pelloran-trendpages-bench
fi
PELLORAN_HOME=$(mktemp -d)
export PELLORAN_HOME
trap 'rm -rf "$PELLORAN_HOME"' EXIT
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(( $(nproc) - 1 ))")
fi
QT_QPA_PLATFORM=offscreen "${pin[@]}" "$program" "${2:-21}"
