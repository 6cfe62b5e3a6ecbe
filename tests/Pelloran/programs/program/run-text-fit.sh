#!/usr/bin/env bash
# Every text of a still render run's pictures fits its box in one language of
# the language menu: run-text-fit.sh <program> <machine file> <catalog folder>
# <code> [run flag [more flags…]]; an empty machine file runs it on this
# computer. The run flag is --render-snapshots (the default: the sample UI
# snapshots), --render-store-shots or --render-widget-shot; the flags after it
# go to the run as they are (--live: the machine's own drives).
# With SAMPLE_HISTORY (the pelloran-sample-history program) and HISTORY_DAYS
# in the environment, the run's home first holds that many days of stored
# readings of the machine's drives, as a copy that has run that long does.
# The run in that language (--language), checking its texts and writing only
# the pictures that show a fault (--faults-only), must end with status 0; its
# faults are printed otherwise.
# A language whose catalogs are not there yet is skipped (status 77): it
# would draw English, which the "en" case checks.
set -u
program="$1" machine="$2" catalogs="$3" code="$4"
shift 4
[ $# -gt 0 ] || set -- --render-snapshots
run="$1"
folder_name="${code//-/_}"
if [ "$code" != en ] && [ ! -d "$catalogs/$folder_name" ]; then
  echo "run-text-fit: no catalogs in $code yet"
  exit 77
fi
. "$(dirname "$0")/as-user.sh"
trap remove_user_home EXIT
as() { "${as_user[@]}" "$@"; }
as mkdir -p "$user_home/tmp"
in_home() {
  (cd "$user_home" && as env -u PELLORAN_UNDER_TESTS -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    PELLORAN_HOME="$user_home/home" PELLORAN_MACHINE="$machine" TMPDIR="$user_home/tmp" "$@")
}
if [ -n "${SAMPLE_HISTORY:-}" ]; then
  history="$(in_home "$SAMPLE_HISTORY" --days "${HISTORY_DAYS:-400}" 2>&1)" ||
    { printf '%s\n' "$history" >&2; echo "run-text-fit: the sample history was not written" >&2; exit 1; }
fi
# The run's folder follows its flag; the other flags come after it.
output="$(in_home timeout 900 "$program" "$run" "$user_home/shots" "${@:2}" --language "$code" --faults-only 2>&1)"
status=$?
printf '%s\n' "$output"
if [ -s "$user_home/shots/text-fit.txt" ]; then cat "$user_home/shots/text-fit.txt"; fi
if [ "$status" -ne 0 ]; then
  echo "run-text-fit: $* in $code ends with status $status" >&2
  exit 1
fi
exit 0
