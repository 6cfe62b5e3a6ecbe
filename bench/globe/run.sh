#!/usr/bin/env bash
# The globes' frames at device pixel ratio 2, painted offscreen as the views
# draw them: prints the median processor time per frame of each globe.
#
# Goal: under 8 ms a frame on one core.
#
# The program runs on one processor (taskset): Qt's raster engine hands
# large fills to helper threads, which on a machine shared with other work
# wait for cores and spin, so the globe's own cost only shows on one core.
#   bench/globe/run.sh [build folder, default build/default] [frames]
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C.UTF-8
build=${1:-build/default}
program="$build/bench/globe/pelloran-globe-bench"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target pelloran-globe-bench
fi
PELLORAN_HOME=$(mktemp -d)
export PELLORAN_HOME
trap 'rm -rf "$PELLORAN_HOME"' EXIT
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(( $(nproc) - 1 ))")
fi
QT_QPA_PLATFORM=offscreen "${pin[@]}" "$program" "${2:-300}"
