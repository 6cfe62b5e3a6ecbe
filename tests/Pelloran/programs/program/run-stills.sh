#!/usr/bin/env bash
# The still render runs through the whole program, on a simulated machine,
# with no display and no Qt platform named: run-stills.sh <program>
# <machine file> <case>. Cases:
#   widget-shot  the two widget pictures, 2880 × 1800 pixels each
#   store-shots  the five store pictures, 2880 × 1800 pixels each
#   snapshots    every UI snapshot in both themes, at the sizes the views are
#                drawn at; a second run from a relative folder, over a home
#                full of this user's own settings, gives the same bytes
#   snapshots-ar the UI snapshots in Arabic, two runs at once: the same bytes
#   live         the UI snapshots of the simulated machine's own drives
#   live-drives  the same of a machine with several drives of one kind: each
#                drive its own window and Health data pictures, none replaced
#   page         the snapshots with every window on the Writes by app page
#                (--page), their texts checked: each window shows its page
#   refusals     a flag without a folder, and a folder that cannot be made,
#                end with status 1 and a line that says why
# The program runs as an ordinary user (as-user.sh).
set -u
program="$1" machine="$2" case="$3"
. "$(dirname "$0")/as-user.sh"
trap remove_user_home EXIT
fail() {
  echo "run-stills: $1" >&2
  exit 1
}
as() { "${as_user[@]}" "$@"; }
# The run's own temporary folders land here, so the test sees that they go.
as mkdir -p "$user_home/tmp"

# run <home> <arguments…>: sets `output` and `status`.
run() {
  local home="$1"
  shift
  output="$(cd "$user_home" && as env -u PELLORAN_UNDER_TESTS -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    PELLORAN_HOME="$home" PELLORAN_MACHINE="$machine" TMPDIR="$user_home/tmp" timeout 600 "$program" "$@" 2>&1)"
  status=$?
}
expect_success() {
  [ "$status" -eq 0 ] || { printf '%s\n' "$output" >&2; fail "$1: exit status $status, expected 0"; }
  grep -qxF -- "$2" <<< "$output" || { printf '%s\n' "$output" >&2; fail "$1: no line \"$2\""; }
  if ls -d "$user_home"/tmp/pelloran-* > /dev/null 2>&1; then fail "$1: the run left its temporary home behind"; fi
}
# The width and height of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d %d\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
# expect_size <file> <width> [<height>]: the pixel size (the height only when given).
expect_size() {
  [ -s "$1" ] || fail "$(basename "$1") is missing or empty"
  read -r width height <<< "$(png_size "$1")"
  [ "$width" -eq "$2" ] || fail "$(basename "$1") is $width pixels wide, expected $2"
  if [ $# -ge 3 ]; then [ "$height" -eq "$3" ] || fail "$(basename "$1") is $height pixels high, expected $3"; fi
  [ "$height" -gt 0 ] || fail "$(basename "$1") has no height"
}
expect_files() {
  local folder="$1"
  shift
  local listed
  listed="$(cd "$folder" && ls | sort)"
  [ "$listed" = "$(printf '%s\n' "$@" | sort)" ] || { echo "$listed" >&2; fail "the folder holds other files than expected"; }
}

case "$case" in
widget-shot)
  run "$user_home/home" --render-widget-shot "$user_home/widgets/new"
  expect_success "--render-widget-shot" "Widget store screenshot written to $user_home/widgets/new"
  expect_files "$user_home/widgets/new" store-6-widgets.png store-6-widgets-light.png
  for name in store-6-widgets store-6-widgets-light; do expect_size "$user_home/widgets/new/$name.png" 2880 1800; done
  ;;
store-shots)
  run "$user_home/home" --render-store-shots "$user_home/store"
  expect_success "--render-store-shots" "Store screenshots written to $user_home/store"
  names=(store-1-health store-2-external store-3-forecast store-4-menubar store-5-light)
  expect_files "$user_home/store" "${names[@]/%/.png}"
  for name in "${names[@]}"; do expect_size "$user_home/store/$name.png" 2880 1800; done
  # Existing files are replaced.
  run "$user_home/home" --render-store-shots "$user_home/store"
  expect_success "--render-store-shots again" "Store screenshots written to $user_home/store"
  expect_files "$user_home/store" "${names[@]/%/.png}"
  ;;
snapshots)
  run "$user_home/home" --render-snapshots "$user_home/first"
  expect_success "--render-snapshots" "Snapshots written to $user_home/first"
  for theme in dark light; do
    for kind in internalSSD thunderbolt usb; do
      expect_size "$user_home/first/window-$theme-$kind.png" 2240
      expect_size "$user_home/first/health-$kind-summary-$theme.png" 1728
    done
    expect_size "$user_home/first/menu-$theme.png" 720
    expect_size "$user_home/first/widget-small-$theme.png" 320 320
    expect_size "$user_home/first/widget-medium-$theme.png" 688 320
    expect_size "$user_home/first/widget-large-$theme.png" 688 688
    for tab in general checking notifications drives data; do expect_size "$user_home/first/settings-$tab-$theme.png" 1728; done
    for state in invite inviteUnmounted running jackpot solid gentle refused failed; do
      expect_size "$user_home/first/bench-$state-$theme.png" 1712
    done
    expect_size "$user_home/first/assign-scene-$theme.png" 2880 1800
    for name in assign-window assign-window-timedout card-stopped card-not-allowed notification-primer; do
      expect_size "$user_home/first/$name-$theme.png" "$(png_size "$user_home/first/$name-$theme.png" | cut -d' ' -f1)"
    done
    for name in actions actions-stopped actions-ejected; do expect_size "$user_home/first/$name-$theme.png" 1520; done
  done
  # Every picture comes in both themes; nothing else is written.
  for file in "$user_home"/first/*; do
    name="$(basename "$file")"
    case "$name" in
    *-dark-*.png | *-dark.png) other="${name/-dark/-light}" ;;
    *-light-*.png | *-light.png) other="${name/-light/-dark}" ;;
    *) fail "$name belongs to no theme" ;;
    esac
    [ -e "$user_home/first/$other" ] || fail "$name has no $other"
  done
  count="$(ls "$user_home/first" | wc -l)"
  [ "$count" -ge 66 ] || fail "$count pictures, expected at least 66"

  # The same run again, from a relative folder, with a home that holds this
  # user's own settings (another language, other saved tabs): the sample
  # run reads none of them and writes the same bytes.
  as mkdir -p "$user_home/own/config"
  printf '{"AppleLanguages": ["de"], "settingsTab": "data", "healthDataTab": "log", "appearance": "light"}\n' |
    as tee "$user_home/own/config/settings.json" > /dev/null
  run "$user_home/own" --render-snapshots second/pictures
  expect_success "--render-snapshots again" "Snapshots written to $user_home/second/pictures"
  expect_files "$user_home/second/pictures" $(cd "$user_home/first" && ls)
  for file in "$user_home"/first/*; do
    cmp -s "$file" "$user_home/second/pictures/$(basename "$file")" || fail "$(basename "$file") differs between two runs"
  done
  ;;
snapshots-ar)
  # Two runs side by side, each in a home of its own: whatever the one
  # draws first or the other later, every picture comes out the same.
  pids=()
  for n in 1 2; do
    (run "$user_home/home-$n" --render-snapshots "$user_home/ar-$n" --language ar
     printf '%s\n' "$output" > "$user_home/ar-$n.out"
     exit "$status") &
    pids+=($!)
  done
  for n in 1 2; do
    wait "${pids[$((n - 1))]}" || { cat "$user_home/ar-$n.out" >&2; fail "run $n of --render-snapshots --language ar failed"; }
    ls "$user_home/ar-$n"/bench-*.png > /dev/null 2>&1 || fail "run $n drew no benchmark picture"
  done
  expect_files "$user_home/ar-2" $(cd "$user_home/ar-1" && ls)
  for file in "$user_home"/ar-1/*; do
    cmp -s "$file" "$user_home/ar-2/$(basename "$file")" || fail "$(basename "$file") differs between two Arabic runs"
  done
  ;;
live)
  run "$user_home/home" --live --render-snapshots "$user_home/live"
  expect_success "--render-snapshots --live" "Snapshots written to $user_home/live"
  ls "$user_home"/live/window-dark-*.png > /dev/null 2>&1 || fail "no window picture of the machine's drives"
  for name in menu-dark widget-large-light settings-general-dark bench-invite-light assign-scene-dark actions-ejected-light; do
    [ -s "$user_home/live/$name.png" ] || fail "$name.png is missing"
  done
  ;;
live-drives)
  run "$user_home/home" --live --render-snapshots "$user_home/live" --check-text
  if [ -s "$user_home/live/text-fit.txt" ]; then cat "$user_home/live/text-fit.txt" >&2; fi
  expect_success "--render-snapshots --live --check-text" "Snapshots written to $user_home/live"
  # The pictures checked are the files written: none was drawn over another.
  checked="$(sed -n 's/^Every text fits its box in the \([0-9]*\) pictures checked\.$/\1/p' <<< "$output")"
  [ "$checked" = "$(ls "$user_home/live" | wc -l)" ] ||
    fail "$checked pictures checked, $(ls "$user_home/live" | wc -l) files written"
  for theme in dark light; do
    windows="$(cd "$user_home/live" && ls | grep -E "^window-$theme-usb(-[0-9]+)?\.png$")"
    [ "$(wc -l <<< "$windows")" -eq 6 ] || { echo "$windows" >&2; fail "expected a $theme window picture of each of the six USB drives"; }
    [ "$(cd "$user_home/live" && md5sum $windows | cut -d' ' -f1 | sort -u | wc -l)" -eq 6 ] ||
      fail "two $theme window pictures of USB drives are the same picture"
    [ -s "$user_home/live/health-usb-6-summary-$theme.png" ] || fail "health-usb-6-summary-$theme.png is missing"
  done
  ;;
page)
  run "$user_home/home" --render-snapshots "$user_home/page" --page "Writes by app" --check-text
  if [ -s "$user_home/page/text-fit.txt" ]; then cat "$user_home/page/text-fit.txt" >&2; fi
  expect_success "--page \"Writes by app\" --check-text" "Snapshots written to $user_home/page"
  for kind in internalSSD thunderbolt usb; do expect_size "$user_home/page/window-dark-$kind.png" 2240; done
  ;;
refusals)
  for flag in --render-snapshots --render-store-shots --render-widget-shot; do
    run "$user_home/home" "$flag"
    [ "$status" -eq 1 ] || { printf '%s\n' "$output" >&2; fail "$flag without a folder: status $status, expected 1"; }
    grep -qF -- "$flag needs the folder" <<< "$output" || { printf '%s\n' "$output" >&2; fail "$flag without a folder: no line says so"; }
    # A file stands where the folder would go: nothing can be written.
    as touch "$user_home/in-the-way"
    run "$user_home/home" "$flag" "$user_home/in-the-way/pictures"
    [ "$status" -eq 1 ] || { printf '%s\n' "$output" >&2; fail "$flag into no folder: status $status, expected 1"; }
    grep -qF -- "$flag wrote no picture" <<< "$output" || { printf '%s\n' "$output" >&2; fail "$flag into no folder: no line says so"; }
    if grep -qE "^(Snapshots|Store screenshots|Widget store screenshot) written to" <<< "$output"; then
      fail "$flag into no folder reported success"
    fi
  done
  ;;
*) fail "unknown case $case" ;;
esac
exit 0
