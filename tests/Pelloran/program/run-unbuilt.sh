#!/usr/bin/env bash
# Launches with each mode this build does not have yet: run-unbuilt.sh
# <program> <machine file> <flags…>. Each must end at once with status 1 and
# a line that names its flag, also while another copy of the application
# runs: a refused launch neither takes the single-instance lock nor hands over.
# The program runs as an ordinary user (as-user.sh: nobody when the test runs
# as root).
set -u
program="$1" machine="$2"
shift 2
. "$(dirname "$0")/as-user.sh"
home="$user_home"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  remove_user_home
}
trap cleanup EXIT
fail() {
  echo "run-unbuilt: $1" >&2
  exit 1
}
launch() {
  "${as_user[@]}" env -u PELLORAN_UNDER_TESTS PELLORAN_HOME="$home" PELLORAN_MACHINE="$machine" QT_QPA_PLATFORM=offscreen \
    timeout 30 "$program" "$@"
}

refusals() {
  for flag in "$@"; do
    output="$(launch "$flag" /tmp/unused-folder 2>&1)"
    status=$?
    [ "$status" -eq 1 ] || { printf '%s\n' "$output" >&2; fail "$flag ended with status $status, expected 1"; }
    grep -qF -- "$flag" <<< "$output" || { printf '%s\n' "$output" >&2; fail "$flag: no line names the flag"; }
  done
}

# Alone.
refusals "$@"

# An ordinary launch in the background, once it runs (it publishes its
# shared state): start_copy <log file> <what it is, for the failure line>
start_copy() {
  launch > "$home/$1" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    [ -e "$home/data/group/shared-state.json" ] && return
    kill -0 "$pid" 2>/dev/null || { cat "$home/$1" >&2; fail "$2 ended"; }
    sleep 0.1
  done
  fail "$2 published nothing"
}

# With a copy running that holds the lock.
start_copy running.log "the running copy"
refusals "$@"
kill -0 "$pid" 2>/dev/null || fail "a refused launch ended the running copy"
kill -TERM "$pid"
wait "$pid"
pid=""

# No refused launch left the lock taken: an ordinary launch starts on its own again.
start_copy again.log "a later ordinary launch"
exit 0
