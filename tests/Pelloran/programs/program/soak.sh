#!/usr/bin/env bash
# The application as a person uses it, for about a minute, on a virtual X
# display: soak.sh <program> <tray host> <machine file, or "host" for this
# computer's own drives> [a USB drive of that machine to scan]
#
# Given a drive to scan, it first starts a full surface scan of it from its
# Health data page (the Diagnostics tab's Full scan), opens the tray panel
# while the scan holds the drive, checks that the panel stays open and shows
# the scan, closes it with the icon, and cancels the scan.
#
# It starts Xvfb, a private session bus and a system tray on it
# (pelloran-tray-host), then the program. Through the window it clicks every
# row of the sidebar, top to bottom, in rounds (the drives, the pages, the
# footer's logo and gear), opens Settings with Ctrl+, and leaves it by a drive,
# and closes the window, which a second launch and then the tray icon's
# panel bring back. It passes only when the first copy is still running at the end with
# its window on screen, and then quits through its quit path with status 0.
# Its rounds are counted, never timed: a slow machine takes longer, it does
# not fail.
#
# The program never runs as root (the application refuses to): run as root,
# as CI does, the program, its bus and its tray run as the unprivileged user
# "nobody" in folders made for it.
set -u
program="$1" trayhost="$2" machine="$3" scan_drive="${4:-}"
rounds="${PELLORAN_SOAK_ROUNDS:-2}"

work="$(mktemp -d)"
xvfb="" bus="" tray="" app=""
cleanup() {
  for pid in $app $tray $bus $xvfb; do
    { kill -KILL "$pid" && wait "$pid"; } 2>/dev/null
  done
  rm -rf "$work"
  remove_user_home 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "---- program log" >&2
  cat "$work/app.log" >&2 2>/dev/null
  echo "---- tray log" >&2
  cat "$work/tray.log" >&2 2>/dev/null
  echo "soak: $1" >&2
  exit 1
}

# Who runs the program, its bus and its tray (as-user.sh: nobody, in a home
# of its own, when the test runs as root).
. "$(dirname "$0")/as-user.sh"
run_as() { "${as_user[@]}" "$@"; }
home="$user_home"
mkdir -p "$home/runtime" "$home/pelloran"
chmod 700 "$home/runtime"
if [ -n "$scan_drive" ]; then
  # The Health data page opens on its Diagnostics tab, as it reopens on the
  # tab last chosen: which tabs stand before it depends on what the drive reports.
  mkdir -p "$home/pelloran/config"
  printf '{"version": 1, "values": {"healthDataTab": "tests"}}\n' > "$home/pelloran/config/settings.json"
fi
if [ "${#as_user[@]}" -gt 0 ]; then
  chown -R nobody:nogroup "$home"
  run_as test -x "$program" || fail "nobody cannot run $program: make the build readable to other users"
  run_as test -x "$trayhost" || fail "nobody cannot run $trayhost: make the build readable to other users"
  if [ "$machine" != host ]; then
    run_as test -r "$machine" || fail "nobody cannot read $machine"
  fi
fi

for tool in Xvfb xdotool dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run tools/setup"
done

# A display of its own: Xvfb picks a free number and says which.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb named no display"
export DISPLAY=":$(head -n1 "$work/display")"

# The session bus of the program's user, and the tray on it.
"${as_user[@]}" dbus-daemon --session --nofork --print-address=1 > "$work/bus" 2>"$work/bus.log" &
bus=$!
for _ in $(seq 1 200); do
  [ -s "$work/bus" ] && break
  kill -0 "$bus" 2>/dev/null || fail "the session bus did not start: $(cat "$work/bus.log")"
  sleep 0.05
done
address="$(head -n1 "$work/bus")"
[ -n "$address" ] || fail "the session bus gave no address"

session=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" PELLORAN_HOME="$home/pelloran"
         DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$address" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb)
if [ "$machine" != host ]; then session+=(PELLORAN_MACHINE="$machine"); fi

"${as_user[@]}" "${session[@]}" "$trayhost" > "$work/tray.log" 2>&1 &
tray=$!
for _ in $(seq 1 200); do
  grep -q '^ready' "$work/tray.log" 2>/dev/null && break
  kill -0 "$tray" 2>/dev/null || fail "the tray did not start"
  sleep 0.05
done
grep -q '^ready' "$work/tray.log" || fail "the tray never said it was ready"

alive() { kill -0 "$app" 2>/dev/null; }
# The main window if it is on screen now (its id): the visible window named
# Pelloran that is 1120 pt wide (the notification card is a window too).
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Pelloran' 2>/dev/null); do
    if xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -qx 'WIDTH=1120'; then
      echo "$id"
      return
    fi
  done
}
# The main window once it is on screen, waiting up to a minute.
shown_window() {
  local id
  for _ in $(seq 1 600); do
    id="$(main_window)"
    if [ -n "$id" ]; then
      echo "$id"
      return
    fi
    sleep 0.1
  done
}
# The window's height once it has stopped changing (it eases to fit each
# page), as HEIGHT: the footer's logo and gear sit at its bottom.
settle_height() {
  local before=-1
  for _ in $(seq 1 50); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$HEIGHT" -eq "$before" ] && return
    before="$HEIGHT"
    sleep 0.2
  done
}
click() { # click <window> <x> <y>
  xdotool mousemove --window "$1" "$2" "$3" click 1 2>/dev/null
  sleep 0.25
  alive || fail "the program ended after a click at $2,$3"
}

launch=()
if [ -n "$scan_drive" ]; then launch=(--drive "$scan_drive" --page "Health data"); fi
"${as_user[@]}" "${session[@]}" "$program" "${launch[@]}" > "$work/app.log" 2>&1 &
app=$!
window="$(shown_window)"
[ -n "$window" ] || { alive || fail "the program ended before its window showed"; fail "no main window on screen"; }

# The tray's item for the program, once it has put its icon there (as
# "<bus name>/<object path>").
tray_item() {
  for _ in $(seq 1 600); do
    grep -q '^registered ' "$work/tray.log" && break
    alive || fail "the program ended while its tray icon was awaited"
    sleep 0.1
  done
  sed -n 's/^registered //p' "$work/tray.log" | head -n1
}
# A click on the tray icon, as the tray passes it on.
activate_icon() {
  run_as "${session[@]}" dbus-send --session --type=method_call --dest="${1%%/*}" "/${1#*/}" \
    org.kde.StatusNotifierItem.Activate int32:0 int32:0 || fail "the tray icon could not be activated"
}
# The tray panel if it is on screen now (its id): the visible window named
# Pelloran that is 360 pt wide.
panel_window() {
  local id found=""
  for id in $(xdotool search --onlyvisible --name '^Pelloran' 2>/dev/null); do
    if xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -qx 'WIDTH=360'; then found="$id"; fi
  done
  echo "$found"
}

# A surface scan of the drive, and the tray panel over it: the panel opens
# while the scan holds the drive and stays open until the icon closes it.
if [ -n "$scan_drive" ]; then
  settle_height "$window"
  # The Diagnostics tab's Full scan button.
  click "$window" 558 326
  for _ in $(seq 1 600); do
    grep -q 'Taking over the USB device' "$work/app.log" && break
    alive || fail "the program ended when the scan was started"
    sleep 0.1
  done
  grep -q 'Taking over the USB device' "$work/app.log" || fail "the full scan of $scan_drive did not start"
  item="$(tray_item)"
  [ -n "$item" ] || fail "the program put no icon in the tray"
  activate_icon "$item"
  panel=""
  for _ in $(seq 1 300); do
    panel="$(panel_window)"
    [ -n "$panel" ] && break
    alive || fail "the program ended when its tray icon was activated during the scan"
    sleep 0.1
  done
  [ -n "$panel" ] || fail "the tray icon opened no panel during the scan"
  # Open while the scan moves on: a few seconds, then still on screen, never closed.
  sleep 3
  [ -n "$(panel_window)" ] || fail "the tray panel closed by itself during the scan"
  grep -q 'panel closed' "$work/app.log" && fail "the tray panel closed by itself during the scan"
  activate_icon "$item"
  for _ in $(seq 1 100); do
    [ -z "$(panel_window)" ] && break
    sleep 0.1
  done
  [ -z "$(panel_window)" ] || fail "a second click on the icon left the panel open"
  # The scan card's Cancel, under the running scan's figures.
  click "$window" 677 720
  for _ in $(seq 1 600); do
    grep -q 'stopped: Cancelled' "$work/app.log" && break
    alive || fail "the program ended when the scan was cancelled"
    sleep 0.1
  done
  grep -q 'stopped: Cancelled' "$work/app.log" || fail "the scan was not cancelled"
fi

# Rounds through the sidebar: every row, top to bottom (a click on a heading
# or between rows does nothing), then the footer's logo (About) and gear
# (Settings), then Settings by its shortcut and back by the first drive.
for round in $(seq 1 "$rounds"); do
  settle_height "$window"
  for y in $(seq 52 14 $((HEIGHT - 90))); do click "$window" 110 "$y"; done
  settle_height "$window"
  click "$window" 30 $((HEIGHT - 40))
  settle_height "$window"
  click "$window" 205 $((HEIGHT - 40))
  # Settings by the gear and back to the overview by the first drive, a few
  # times over: each return brings the overview and its live activity card
  # on screen again. Then Settings by its shortcut, and back.
  for _ in 1 2 3 4 5 6; do
    click "$window" 110 80
    settle_height "$window"
    click "$window" 205 $((HEIGHT - 40))
  done
  click "$window" 110 80
  # No window manager here: the keyboard goes to the window it is given to.
  xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+comma 2>/dev/null
  sleep 0.5
  alive || fail "the program ended when Settings was asked for (round $round)"
  click "$window" 110 80
done

# Closed, the window comes back with a second launch, then with the tray icon.
item="$(tray_item)"
[ -n "$item" ] || fail "the program put no icon in the tray"
click "$window" 24 22
for _ in $(seq 1 100); do
  [ -z "$(main_window)" ] && break
  sleep 0.1
done
[ -z "$(main_window)" ] || fail "the close button left the window on screen"
alive || fail "closing the window ended the program, though a tray is there"
run_as "${session[@]}" timeout 30 "$program" > "$work/second.log" 2>&1
second=$?
[ "$second" -eq 0 ] || { cat "$work/second.log" >&2; fail "the second launch ended with status $second, expected 0"; }
window="$(shown_window)"
[ -n "$window" ] || { alive || fail "the program ended when the second launch handed over"; fail "the second launch did not bring the window back"; }
for y in $(seq 52 14 200); do click "$window" 110 "$y"; done

click "$window" 24 22
sleep 0.5
alive || fail "closing the window again ended the program"
activate_icon "$item"
# The icon opens the panel; its first footer button, Open Pelloran, brings the window back.
panel=""
for _ in $(seq 1 300); do
  panel="$(panel_window)"
  [ -n "$panel" ] && break
  alive || fail "the program ended when its tray icon was activated"
  sleep 0.1
done
[ -n "$panel" ] || fail "the tray icon opened no panel"
# Its footer sits at its bottom once its height has stopped changing.
settle_height "$panel"
click "$panel" 50 $((HEIGHT - 27))
window="$(shown_window)"
[ -n "$window" ] || { alive || fail "the program ended when the panel opened the window"; fail "the panel's Open Pelloran did not bring the window back"; }
for y in $(seq 52 14 200); do click "$window" 110 "$y"; done
sleep 1

alive || fail "the program is no longer running"
[ -n "$(main_window)" ] || fail "the window is no longer on screen"

kill -TERM "$app"
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM, expected 0 (the quit path)"
exit 0
