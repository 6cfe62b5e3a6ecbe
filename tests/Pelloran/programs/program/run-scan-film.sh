#!/usr/bin/env bash
# The scan-film launch through the whole program, with no display and no
# platform named: run-scan-film.sh <program> <plan>. The short film is
# written with status 0 and one line; frames.json is one line with every
# frame, whole numbers written without a fraction, and the same on a second
# run; broken plans end with status 1 and one "render-scan-frames: " line.
# The program runs as an ordinary user (as-user.sh).
set -u
program="$1" plan="$2"
. "$(dirname "$0")/as-user.sh"
trap remove_user_home EXIT
fail() {
  echo "run-scan-film: $1" >&2
  exit 1
}
# The desktop's language settings of a film: none unless a case sets them.
film_language=()
film() {
  "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PELLORAN_UNDER_TESTS \
    PELLORAN_HOME="$user_home/home" "${film_language[@]}" timeout 120 "$program" "$@"
}
cp "$plan" "$user_home/plan.json"
for side in usage.csv icon.png; do cp "$(dirname "$plan")/$side" "$user_home/"; done
chmod -R a+rX "$user_home"

for run in one two; do
  output="$(film --render-scan-frames "$user_home/$run" --plan "$user_home/plan.json" 2>/dev/null)"
  status=$?
  printf '%s\n' "$output"
  [ "$status" -eq 0 ] || fail "film $run ended with status $status"
  [ "$output" = "Scan film written to $user_home/$run" ] || fail "film $run: the line is not the success line"
done
one="$user_home/one"
[ "$(ls "$one/globe" | wc -l)" -eq 23 ] || fail "globe: $(ls "$one/globe" | wc -l) frames, expected 23"
[ "$(ls "$one/card" | wc -l)" -eq 2 ] || fail "card: expected 2 frames"
[ "$(ls "$one/tooltip" | wc -l)" -eq 3 ] || fail "tooltip: expected 3 pictures"
[ -s "$one/dock/100-unreadable-done.png" ] || fail "no Dock frame of the finished scan"
[ -s "$one/panel/0.png" ] || fail "no panel picture at 0 %"
# A PNG's signature, then its header chunk's width and height (big-endian, bytes 16 to 23).
png_head="$(od -An -tu1 -N24 "$one/globe/0000.png" | tr -s ' \n' ' ')"
[ "$png_head" = " 137 80 78 71 13 10 26 10 0 0 0 13 73 72 68 82 0 0 0 160 0 0 0 160 " ] ||
  fail "globe/0000.png is not a 160 × 160 PNG"
json="$one/frames.json"
[ "$(wc -l < "$json")" -eq 0 ] || fail "frames.json is more than one line"
grep -q '"f":91,' "$json" || fail "frames.json lacks the last frame"
[ "$(grep -o '"f":' "$json" | wc -l)" -eq 92 ] || fail "frames.json does not hold 92 frames"
grep -q '^{"fps":20,"frames":\[{"f":0,"pct":0,"reads":0,"t":0}' "$json" || fail "frames.json does not start as expected"
grep -q '"reads":976773,"size":160,"takes":\[' "$json" || fail "frames.json: reads or size"
if grep -Eq '[0-9]\.0[],}]' "$json"; then fail "frames.json writes a whole number with .0"; fi
cmp -s "$json" "$user_home/two/frames.json" || fail "two runs of one plan wrote different frames.json"

# The film speaks the language it runs in: the desktop's, or the one
# --language names. Arabic lays the card out from the right: its globe sits
# at the card's right edge, 24 + 808 - 20 - 160 points in.
printf '%s' '{"frames": 1, "size": 160, "takes": [{"name": "card", "kind": "card", "from": 0, "to": 1, "scale": 1}]}' \
  > "$user_home/card.json"
chmod a+r "$user_home/card.json"
spoken() {
  local name="$1" line="$2" globe="$3"
  shift 3
  output="$(film --render-scan-frames "$user_home/$name" --plan "$user_home/card.json" "$@" 2>/dev/null)"
  status=$?
  [ "$status" -eq 0 ] || fail "$name: status $status, expected 0"
  # In a right-to-left language the folder's path is set off as a run of its
  # own (first-strong isolate), so it reads whole inside the sentence.
  local folder="$user_home/$name"
  case "$line" in
    *[ء-ي]*) folder=$'\u2068'"$folder"$'\u2069' ;;
  esac
  [ "$output" = "$line$folder" ] || fail "$name: the line is: $output"
  grep -q "\"globe\":\[$globe," "$user_home/$name/frames.json" || fail "$name: the card's globe is not $globe points in"
}
film_language=(LANGUAGE= LC_ALL= LC_MESSAGES= LANG=ar_EG.UTF-8)
spoken desktop-arabic "كُتب فيلم فحص السطح في " 652
spoken named-german "Scan-Film gespeichert in " 44 --language de
film_language=(LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8)
spoken named-arabic "كُتب فيلم فحص السطح في " 652 --language ar
film_language=()
output="$(film --render-scan-frames "$user_home/out-language" --plan "$user_home/card.json" --language xx 2>/dev/null)"
[ $? -eq 1 ] || fail "an unknown --language did not end with status 1"
grep -q "^render-scan-frames: --language needs one of en, " <<< "$output" || fail "unknown --language: line is: $output"

# Refused plans: status 1 and one line naming what is wrong.
refused() {
  local name="$1" text="$2" expected="$3"
  printf '%s' "$text" > "$user_home/$name.json"
  output="$(film --render-scan-frames "$user_home/out-$name" --plan "$user_home/$name.json" 2>/dev/null)"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: status $status, expected 1"
  [ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "$name: more than one line"
  grep -q "^render-scan-frames: .*$expected" <<< "$output" || fail "$name: line is: $output"
}
refused malformed '{"frames": 12, "takes": [' "not valid JSON"
refused no-frames '{"fps": 30}' '"frames"'
refused wrong-kind '{"frames": 3, "takes": [{"name": "a", "kind": "movie", "from": 0, "to": 1}]}' 'movie'
refused fps-zero '{"frames": 3, "fps": 0}' '"fps"'
refused fps-high '{"frames": 3, "fps": 1000}' '"fps"'
refused frames-negative '{"frames": -4}' '"frames"'
refused frames-huge '{"frames": 99999999}' '"frames"'
refused size-huge '{"frames": 3, "size": 100000}' '"size"'
refused scale-zero '{"frames": 3, "takes": [{"name": "a", "from": 0, "to": 1, "scale": 0}]}' '"scale"'
refused nothing-drawn '{"frames": 3}' 'no picture'
# A take's name is a folder inside the film's folder, never a path out of it.
refused take-up '{"frames": 3, "takes": [{"name": "../escaped", "from": 0, "to": 1}]}' 'folder name'
refused take-absolute "{\"frames\": 3, \"takes\": [{\"name\": \"$user_home/absolute\", \"from\": 0, \"to\": 1}]}" 'folder name'
# Nor the folder of the film's own Dock frames.
refused take-dock '{"frames": 3, "takes": [{"name": "dock", "from": 0, "to": 3}]}' "the film's own"
[ ! -e "$user_home/out-take-dock" ] || fail "a refused plan made the film's folder"
for outside in "$user_home/escaped" "$user_home/absolute"; do
  [ ! -e "$outside" ] || fail "a take wrote outside the film's folder: $outside"
done
output="$(film --render-scan-frames "$user_home/out" --plan "$user_home/absent.json" 2>/dev/null)"
[ $? -eq 1 ] || fail "a missing plan file did not end with status 1"
grep -q "^render-scan-frames: cannot read the plan" <<< "$output" || fail "missing plan: line is: $output"
output="$(film --render-scan-frames "$user_home/out" 2>/dev/null)"
[ $? -eq 1 ] || fail "no --plan did not end with status 1"
exit 0
