#!/usr/bin/env bash
# Starts the application as root, which it refuses: it must say so in its
# line, end with status 77 and leave nothing in its folders. Only root can
# run this check; as any other user it is skipped (status 77 to CTest).
#   run-as-root.sh <program> <machine file>
set -u
program="$1" machine="$2"
if [ "$(id -u)" -ne 0 ]; then
  echo "run-as-root: not root, so the refusal cannot be seen here"
  exit 77
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
output="$(env PELLORAN_HOME="$home/pelloran" PELLORAN_MACHINE="$machine" QT_QPA_PLATFORM=offscreen \
  timeout 20 "$program" 2>&1)"
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 77 ]; then
  echo "run-as-root: exit status $status, expected 77" >&2
  exit 1
fi
if ! grep -qF "pelloran: Pelloran does not run as root." <<< "$output"; then
  echo "run-as-root: no line saying it does not run as root" >&2
  exit 1
fi
if [ -e "$home/pelloran" ]; then
  echo "run-as-root: it made files before refusing:" >&2
  find "$home/pelloran" >&2
  exit 1
fi
exit 0
