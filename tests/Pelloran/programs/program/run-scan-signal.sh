#!/usr/bin/env bash
# A quick surface scan through the hand-over (the scan hook, --test-scan disk7)
# of an enclosure whose disk stops answering from its first read on, ended by
# SIGTERM while that read waits out its 30 s: run-scan-signal.sh <program>
# <usb-scan machine file>. The program must end within a few seconds (far
# less than the read's time-out, let alone negotiation's), with status 0,
# having given the device back, with the scan stopped as cancelled.
set -u
program="$1" fixture="$2"
. "$(dirname "$0")/as-user.sh"
home="$user_home"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  remove_user_home
}
trap cleanup EXIT
fail() {
  cat "$home/log"
  echo "run-scan-signal: $1" >&2
  exit 1
}

machine="$home/stops-answering.json"
# The copy lives elsewhere: the SMART pages it names beside the fixtures are named by their full path.
pages="$(cd "$(dirname "$fixture")/.." && pwd)/pages/"
sed -e 's/"blocks": 7814037168,/"blocks": 7814037168, "stopsAnsweringAfterReads": 0,/' \
    -e "s|\"file:\\.\\./pages/|\"file:$pages|g" "$fixture" > "$machine"
grep -q '"file:\.\./' "$machine" && fail "the SMART pages of $fixture could not be named by their full path"
grep -q '"stopsAnsweringAfterReads": 0' "$machine" || fail "disk7 of $fixture could not be made to stop answering"
if [ "${#as_user[@]}" -gt 0 ]; then chown -R nobody:nogroup "$home"; fi

"${as_user[@]}" env -u PELLORAN_UNDER_TESTS PELLORAN_HOME="$home/pelloran" PELLORAN_MACHINE="$machine" \
  QT_QPA_PLATFORM=offscreen "$program" --test-scan disk7 > "$home/log" 2>&1 &
pid=$!

taken=""
for _ in $(seq 1 300); do
  if grep -q "test-scan step reading" "$home/log"; then
    taken=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$taken" ] || fail "the drive was never taken"
# The scan's first read now waits for a disk that does not answer.
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended before the signal"

kill -TERM "$pid"
ended=""
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    ended=1
    break
  fi
  sleep 0.1
done
[ -n "$ended" ] || fail "still running 10 s after SIGTERM"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM, expected 0"
grep -q "Giving the device back" "$home/log" || fail "the device was not given back"
grep -q "test-scan step returning" "$home/log" || fail "the hand-over did not reach its giving back"
# The first read never came back, so the line says the scan ended before it.
grep -qE "scan disk7 \(quick\): ended before its first read.*: Cancelled\." "$home/log" ||
  fail "the scan did not end as cancelled before its first read"
echo "run-scan-signal: ended after SIGTERM with the device given back"
