#!/usr/bin/env bash
# Runs the application with a one-shot hook and checks its exit status and
# the line it writes: run-hook.sh <program> <status> <text> <arguments…>
# The program runs as an ordinary user, in a home of its own when the test
# runs as root (as-user.sh); PELLORAN_HOME, when given, is then moved there.
set -u
program="$1" expected="$2" text="$3"
shift 3
. "$(dirname "$0")/as-user.sh"
trap remove_user_home EXIT
if [ "${#as_user[@]}" -gt 0 ] && [ -n "${PELLORAN_HOME:-}" ]; then export PELLORAN_HOME="$user_home/pelloran"; fi
output="$("${as_user[@]}" "$program" "$@" 2>&1)"
status=$?
printf '%s\n' "$output"
if [ "$status" -ne "$expected" ]; then
  echo "run-hook: exit status $status, expected $expected" >&2
  exit 1
fi
if ! grep -qF -- "$text" <<< "$output"; then
  echo "run-hook: no line with: $text" >&2
  exit 1
fi
