#!/usr/bin/env bash
# tools/install-smart-helper on scratch copies: the helper it is given lies in
# a scratch checkout whose folders each case opens to others or not, its
# install folder is moved into the scratch folder, and sudo, install, setcap
# and getcap are stubbed (setcap writes what it was asked to a log).
# $1: a folder to make the scratch folders in (default: the temporary folder).
set -euo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=tests/tools/stubs.sh
. "$(dirname "$0")/stubs.sh"
# The folder given serves only where no one else may write to it or to any
# folder above it (the cases would be refused for it, rightly); else the
# temporary folder, whose sticky bit keeps what is below it its owner's.
closed_to_others() {
  local folder="$1" mode
  while :; do
    mode=$((8#$(stat -c %a "$folder")))
    if (( mode & 022 )) && ! (( mode & 01000 )); then return 1; fi
    [ "$folder" = / ] && return 0
    folder="$(dirname "$folder")"
  done
}
base="${1:-}"
if [ -z "$base" ] || [ ! -w "$base" ] || ! closed_to_others "$(realpath "$base")"; then base="${TMPDIR:-/tmp}"; fi
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

scratch() {
  work="$(mktemp -d "$base/helper-test.XXXXXX")"
  chmod 0755 "$work"
  mkdir -p "$work/copy/tools" "$work/bin" "$work/checkout/build/SmartHelper"
  cp "$source/tools/install-smart-helper" "$work/copy/tools/"
  sed -i "s|^libexec=/usr/local/libexec\$|libexec=$work/libexec|" "$work/copy/tools/install-smart-helper"
  grep -q "^libexec=$work/libexec" "$work/copy/tools/install-smart-helper" || { echo "the copy's install folder was not moved" >&2; exit 2; }
  helper="$work/checkout/build/SmartHelper/pelloran-smart-helper"
  printf '#!/bin/sh\necho helper\n' > "$helper"
  chmod 0755 "$helper" "$work/checkout" "$work/checkout/build" "$work/checkout/build/SmartHelper"
  printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
  printf '#!/bin/sh\necho "$@" >> %s/setcap.log\n' "$work" > "$work/bin/setcap"
  printf '#!/bin/sh\necho "$1 cap_dac_read_search,cap_sys_rawio,cap_sys_admin=p"\n' > "$work/bin/getcap"
  stub_install "$work/bin"
  chmod +x "$work/bin/"*
}
run() { PATH="$work/bin:$PATH" "$work/copy/tools/install-smart-helper" "$helper" > "$work/out" 2>&1; }

# A source another user could have changed is refused, saying which file or
# folder and why, and nothing is installed.
refused_case() {
  local name="$1" what="$2" why="$3"
  if run; then fail "$name: installed"; fi
  grep -q "refused to install .*: $what could have been changed by another user: $why" "$work/out" ||
    fail "$name: not refused as expected: $(cat "$work/out")"
  [ ! -e "$work/setcap.log" ] && [ ! -e "$work/libexec" ] || fail "$name: something was installed"
}

# A group others belong to (root can hand the files to one; "users").
if [ "$(id -u)" -eq 0 ]; then
  scratch
  chgrp users "$helper"
  chmod 0775 "$helper"
  refused_case "a helper a shared group may write" "$helper" "others than you and root may write to it"
  rm -rf "$work"

  scratch
  chgrp users "$work/checkout/build"
  chmod 0775 "$work/checkout/build"
  refused_case "a folder above it a shared group may write" "$work/checkout/build" "others than you and root may write to it"
  rm -rf "$work"
fi

scratch
chmod 0757 "$helper"
refused_case "a helper anyone may write" "$helper" "others than you and root may write to it"
rm -rf "$work"

scratch
chmod 0777 "$work/checkout"
refused_case "a folder above it anyone may write" "$work/checkout" "others than you and root may write to it"
rm -rf "$work"

if [ "$(id -u)" -eq 0 ]; then
  scratch
  chown nobody "$work/checkout/build/SmartHelper"
  refused_case "a folder above it of another user" "$work/checkout/build/SmartHelper" "it belongs to nobody"
  rm -rf "$work"
fi

# A link to the helper is followed: the file it names is what is checked.
scratch
chmod 0757 "$helper"
ln -s "$helper" "$work/link"
helper="$work/link"
refused_case "a link to a helper its group may write" "$work/checkout/build/SmartHelper/pelloran-smart-helper" "others than you and root may write to it"
rm -rf "$work"

# A folder anyone may write to but with the sticky bit (a checkout in /tmp)
# lets nobody replace what is not theirs, and the person's own group (a
# umask of 002) is theirs alone: the helper below them passes.
scratch
chmod 1777 "$work/checkout"
chmod 0775 "$work/checkout/build" "$helper"
run || true
if grep -q 'refused to install' "$work/out"; then fail "a sticky folder: refused: $(cat "$work/out")"; fi
root_only() {
  local folder="$1"
  while :; do
    [ "$(stat -c %u "$folder")" -eq 0 ] && [ $((8#$(stat -c %a "$folder") & 022)) -eq 0 ] || return 1
    [ "$folder" = / ] && return 0
    folder="$(dirname "$folder")"
  done
}
if [ "$(id -u)" -eq 0 ] && root_only "$(realpath "$base")"; then
  # Installed as root, where the scratch install folder and those above it are root's alone.
  cmp -s "$helper" "$work/libexec/pelloran/pelloran-smart-helper" || fail "a sticky folder: not installed: $(cat "$work/out")"
  grep -q 'cap_dac_read_search,cap_sys_rawio,cap_sys_admin=p' "$work/setcap.log" || fail "a sticky folder: no capabilities given"
fi
rm -rf "$work"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "install-smart-helper: every case passed"
