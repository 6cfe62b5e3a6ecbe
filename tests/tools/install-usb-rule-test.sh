#!/usr/bin/env bash
# tools/install-usb-rule on scratch copies of the script, its rule folder
# moved into a scratch folder and the system's commands stubbed: the drives a
# computer runs from (findmnt, lsblk, swapon, udevadm) are given by each case,
# sudo runs the command as it is, install leaves owners as they are, and
# udevadm's reload and replay are written to a log.
set -euo pipefail
source="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=tests/tools/stubs.sh
. "$(dirname "$0")/stubs.sh"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# A scratch copy; $1 names the disk findmnt gives for "/", $2 its transport.
scratch() {
  local root_disk="$1" transport="$2"
  work="$(mktemp -d)"
  mkdir -p "$work/copy/tools/udev" "$work/bin" "$work/etc/udev/rules.d"
  cp "$source/tools/install-usb-rule" "$work/copy/tools/"
  cp "$source/tools/udev/70-pelloran-usb-storage.rules" "$work/copy/tools/udev/"
  sed -i "s|^rules_dir=/etc/udev/rules.d\$|rules_dir=$work/etc/udev/rules.d|" "$work/copy/tools/install-usb-rule"
  grep -q "^rules_dir=$work/" "$work/copy/tools/install-usb-rule" || { echo "the copy's rule folder was not moved" >&2; exit 2; }
  rules="$work/etc/udev/rules.d"
  cat > "$work/bin/findmnt" <<STUB
#!/bin/sh
printf '%s\n' "${root_disk}2 /" "/dev/nvme0n1p1 /boot/efi" "tmpfs /tmp" "/dev/sdc1 /media/ada/Photos"
STUB
  cat > "$work/bin/lsblk" <<STUB
#!/bin/sh
# Inverse dependencies: the partition, then its disk with the disk's transport.
for last; do :; done
case "\$last" in
  ${root_disk}2) printf '%s\n' "${root_disk}2 part " "${root_disk} disk ${transport}" ;;
  /dev/nvme0n1p1) printf '%s\n' "/dev/nvme0n1p1 part " "/dev/nvme0n1 disk nvme" ;;
  /dev/sdc1) printf '%s\n' "/dev/sdc1 part " "/dev/sdc disk usb" ;;
esac
STUB
  cat > "$work/bin/swapon" <<'STUB'
#!/bin/sh
exit 0
STUB
  cat > "$work/bin/udevadm" <<STUB
#!/bin/sh
case "\$1" in
  info) printf '%s\n' "ID_BUS=usb" "ID_USB_VENDOR_ID=0781" "ID_USB_MODEL_ID=5583" "ID_USB_SERIAL_SHORT=4C530001230528116145" ;;
  *) echo "\$*" >> "$work/udevadm.log" ;;
esac
STUB
  cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
  stub_install "$work/bin"
  chmod +x "$work/bin/"*
}
run() { PATH="$work/bin:$PATH" "$work/copy/tools/install-usb-rule" "$@" < /dev/null > "$work/out" 2>&1; }
installed_rule() { cat "$rules/70-pelloran-usb-storage.rules"; }

# A computer that runs from its NVMe SSD: the rule is installed, no drive is
# passed over (a USB drive mounted elsewhere is the person's), the devices are replayed.
scratch /dev/nvme0n1 nvme
run || fail "a computer on NVMe: exit $?: $(cat "$work/out")"
cmp -s "$rules/70-pelloran-usb-storage.rules" "$source/tools/udev/70-pelloran-usb-storage.rules" || fail "a computer on NVMe: the rule is not installed"
[ ! -e "$rules/69-pelloran-usb-system-disks.rules" ] || fail "a computer on NVMe: a drive is passed over"
grep -q 'trigger --subsystem-match=usb' "$work/udevadm.log" || fail "a computer on NVMe: the devices were not replayed"
run --check || fail "a computer on NVMe: --check after installing: $(cat "$work/out")"
rm -rf "$work"

# A rule the person edited (GROUP="plugdev" in place of the tag) is kept as
# it is: the script shows the difference, installs nothing, and says how to
# replace it; --replace installs this copy's and keeps theirs beside it.
scratch /dev/nvme0n1 nvme
sed 's/TAG+="uaccess"/GROUP="plugdev", MODE="0660"/' "$source/tools/udev/70-pelloran-usb-storage.rules" > "$rules/70-pelloran-usb-storage.rules"
edited="$(installed_rule)"
run || fail "an edited rule: exit $?"
[ "$(installed_rule)" = "$edited" ] || fail "an edited rule was replaced"
grep -q 'differs from this copy.s rule; it is kept as it is, and nothing was installed' "$work/out" || fail "an edited rule: not said kept: $(cat "$work/out")"
grep -q '^    -.*GROUP="plugdev", MODE="0660"' "$work/out" || fail "an edited rule: the difference is not shown: $(cat "$work/out")"
grep -q -- '--replace' "$work/out" || fail "an edited rule: how to replace it is not said"
[ ! -e "$work/udevadm.log" ] || fail "an edited rule: udev was reloaded though nothing changed"
if run --check; then fail "an edited rule: --check calls it current"; fi
grep -q 'differs from this copy.s rule' "$work/out" || fail "an edited rule: --check does not say it differs"
run --replace || fail "an edited rule, --replace: exit $?: $(cat "$work/out")"
cmp -s "$rules/70-pelloran-usb-storage.rules" "$source/tools/udev/70-pelloran-usb-storage.rules" || fail "--replace did not install this copy's rule"
kept=("$rules"/70-pelloran-usb-storage.rules.kept-*)
[ -f "${kept[0]}" ] && [ "$(cat "${kept[0]}")" = "$edited" ] || fail "--replace did not keep the edited rule beside"
grep -q "your rule is kept as ${kept[0]}" "$work/out" || fail "--replace does not say where the edited rule is: $(cat "$work/out")"
rm -rf "$work"

# A computer that runs from a USB stick: the script says what the rule
# grants and which drive it passes over, and installs nothing without a yes;
# with one, the stick is named in the exclusions, which the rule reads.
scratch /dev/sdb usb
if run; then fail "a computer on USB: installed without a yes"; fi
[ ! -e "$rules/70-pelloran-usb-storage.rules" ] || fail "a computer on USB: the rule was installed without a yes"
grep -q 'this computer runs from a USB drive' "$work/out" || fail "a computer on USB: not said: $(cat "$work/out")"
grep -q '/dev/sdb (USB 0781:5583, serial 4C530001230528116145)' "$work/out" || fail "a computer on USB: the drive is not named: $(cat "$work/out")"
grep -q 'nothing installed' "$work/out" || fail "a computer on USB: not said that nothing was installed"
cp "$work/out" "${PELLORAN_TOOL_TEST_OUTPUT:-/dev/null}" 2> /dev/null || true
run --yes || fail "a computer on USB, --yes: exit $?: $(cat "$work/out")"
grep -qx 'SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="0781", ATTR{idProduct}=="5583", ATTR{serial}=="4C530001230528116145", ENV{PELLORAN_SYSTEM_DISK}="1"' \
  "$rules/69-pelloran-usb-system-disks.rules" || fail "a computer on USB: the stick is not passed over: $(cat "$rules/69-pelloran-usb-system-disks.rules" 2>&1)"
grep -c 'ATTR{idVendor}' "$rules/69-pelloran-usb-system-disks.rules" | grep -qx 1 || fail "a computer on USB: a drive that holds no system folder is passed over"
grep -q 'ENV{PELLORAN_SYSTEM_DISK}!="1"' "$rules/70-pelloran-usb-storage.rules" || fail "the rule does not read the exclusions"
run --check || fail "a computer on USB: --check after installing: $(cat "$work/out")"
rm -rf "$work"

# The same stick, the rule installed before it held the system: --check says
# the exclusions are not current; an edited rule that does not read them is
# kept, with a warning that the system's drive is given out.
scratch /dev/sdb usb
cp "$source/tools/udev/70-pelloran-usb-storage.rules" "$rules/"
if run --check; then fail "a stale exclusion: --check calls it current"; fi
grep -q 'does not name the USB drives this computer runs from' "$work/out" || fail "a stale exclusion: not said: $(cat "$work/out")"
grep -v '^#' "$source/tools/udev/70-pelloran-usb-storage.rules" | sed 's/ENV{PELLORAN_SYSTEM_DISK}!="1", //' > "$rules/70-pelloran-usb-storage.rules"
run || true
grep -q 'does not pass it over' "$work/out" || fail "an old rule on a computer on USB: no warning: $(cat "$work/out")"
rm -rf "$work"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "install-usb-rule: every case passed"
