#!/usr/bin/env bash
# Starts the application on a simulated machine and ends it with SIGTERM, as
# a desktop session does when it ends: run-launch.sh <program> <machine file>
# Checks that the launch removes a benchmark test file an earlier run left
# (listed in its journal), that the dock policy follows the main window, that
# an unknown "--page" is reported, that a second copy gives way, and that the signal ends the application
# through its quit path (the store takes shared-state.json back; status 0).
# The program runs as an ordinary user (as-user.sh: nobody when the test runs
# as root), with its files in that user's home.
set -u
program="$1" machine="$2"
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
  echo "run-launch: $1" >&2
  exit 1
}

mkdir -p "$home/data" "$home/volume"
leftover="$home/volume/.pelloran-benchmark-0000BEEF.tmp"
printf 'left by a killed benchmark' > "$leftover"
printf '{"version": 1, "files": ["%s"]}\n' "$leftover" > "$home/data/benchmark-test-files.json"
state="$home/data/group/shared-state.json"
if [ "${#as_user[@]}" -gt 0 ]; then chown -R nobody:nogroup "$home"; fi

"${as_user[@]}" env -u PELLORAN_UNDER_TESTS PELLORAN_HOME="$home" PELLORAN_MACHINE="$machine" QT_QPA_PLATFORM=offscreen \
  "$program" --page Nowhere > "$home/log" 2>&1 &
pid=$!

running=""
for _ in $(seq 1 300); do
  if [ ! -e "$leftover" ] && [ -e "$state" ] && grep -q "dock icon shown" "$home/log"; then
    running=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$running" ] || {
  [ -e "$leftover" ] && fail "the leftover test file is still there"
  [ -e "$state" ] || fail "the store published no shared state"
  fail "the dock policy did not show the icon as the main window opened"
}
grep -qF -- "--page: no page has that name" "$home/log" || fail "no line about the unknown page"

# A second copy gives way: it hands its launch to the running one and ends.
"${as_user[@]}" env -u PELLORAN_UNDER_TESTS PELLORAN_HOME="$home" PELLORAN_MACHINE="$machine" QT_QPA_PLATFORM=offscreen \
  timeout 20 "$program" > "$home/second" 2>&1
second=$?
[ "$second" -eq 0 ] || { cat "$home/second"; fail "a second copy ended with status $second, expected 0"; }

kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM, expected 0 (the quit path)"
[ ! -e "$state" ] || fail "shared-state.json is still there: the quit path did not run"
exit 0
