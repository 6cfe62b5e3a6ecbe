#!/usr/bin/env bash
# Runs the application with a one-shot hook and checks its exit status and
# the line it writes: run-hook.sh <program> <status> <text> <arguments…>
set -u
program="$1" expected="$2" text="$3"
shift 3
output="$("$program" "$@" 2>&1)"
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
