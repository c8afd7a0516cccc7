#!/usr/bin/env bash
# Draws every map under every weather, as a player sees it at noon, and puts the
# pictures on one contact sheet (docs/pictures.md, "Maps and weathers"). Builds the
# release tree as the run command does; each map and weather is a headless run of its
# own on the fixed clock, in fresh home and settings folders, so the pictures come out
# the same every time. Arguments: the maps (all three when none).
#
# How a run gets there: a mission file written into its home (the map, the weather,
# noon, a start point; no animals), or a shipped one, and a command file "/home/go"
# that starts it; the input script leaves the start screen, opens the developer
# console (shown with "g_console" 1 for the run), types "exec /home/go" and, once the
# map has settled, presses F10 (the game's "screenshot"). The run ends by SIGTERM (the
# game's "quit") once it has taken the picture. Before the F10 the script expects the
# moments of the log that say the command file ran and its map was spawned and loaded:
# a run that missed them (the console did not open, the mission did not start) ends
# there with exit code 1 and its picture fails; so does a herd's picture whose frame
# drew no deer, moose or bear (release_run.sh, release_frame_holds). Every map under every weather is seen
# over its water, from an animals' start that faces it; under the clear sky also from
# a round's start; and on valley the animals' sheet's herd some 100 units from round
# 1's start, through the shipped mission "/script/mission/valley_herd.def".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/release_run.sh
. "$root/scripts/release_run.sh"
release_build

out="$build/pictures"
rm -rf "$out"
mkdir -p "$out"
maps=("$@")
[ "${#maps[@]}" -gt 0 ] || maps=(valley peaks cross)
weathers=(clear sunset rain fog violet)

# Per map, as indices of its start points (hunters' first, then animals'): the
# animals' start that faces the water, and the round start shown (valley's first;
# peaks' third, on the north top's flank over the map's south edge; cross's first).
declare -A water=([valley]=7 [peaks]=4 [cross]=5)
declare -A start=([valley]=0 [peaks]=2 [cross]=0)

# Plays a run until it has taken its picture, then ends it by SIGTERM.
play() {
  local run=$1 code=0 waited=0
  XDG_DOCUMENTS_DIR="$run/documents" XDG_CONFIG_HOME="$run/config" FERNWOLD_SCREENSHOT_DRAW_LOGS=1 \
    FERNWOLD_FIXED_STEP_US=40000 FERNWOLD_INPUT_SCRIPT="$run/input.script" \
    "$build/bin/fernwold" -lenv g_console=1 -log "$run/game.log" >/dev/null 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$run/documents/Fernwold/screenshots/fernwold_00000.png" ] || [ "$waited" -ge "${FERNWOLD_RUN_SECONDS:-600}" ]; then
      sleep 2
      kill -TERM "$pid" 2>/dev/null || true
      break
    fi
    sleep 1
    waited=$((waited + 1))
  done
  wait "$pid" || code=$?
  return "$code"
}

# One picture: its name, its map, the mission to start (a path of the game's file
# system), the input lines played once the mission has settled, before the F10
# (turning the view, say), the text of the mission "/home/picture.def" when the run
# writes it, and what the picture's frame must have drawn ("|"-parted parts of its
# records, release_frame_holds).
shoot() {
  local base=$1 name="$out/$1.png" map=$2 mission=$3 run="$out/run" code=0 missed text shows=()
  local home="$run/documents/Fernwold"
  shift 3
  rm -rf "$run"
  mkdir -p "$home" "$run/config"
  [ -z "${2:-}" ] || printf '%s' "$2" >"$home/picture.def"
  [ -z "${3:-}" ] || IFS='|' read -r -a shows <<<"$3"
  printf 'start %s\n' "$mission" >"$home/go"
  {
    printf '%s\n' "10 key space down" "11 key space up" "40 key grave down" "41 key grave up"
    local frame=50 key
    for key in e x e c space slash h o m e slash g o enter; do
      printf '%s\n' "$frame key $key down" "$((frame + 1)) key $key up"
      frame=$((frame + 2))
    done
    [ -z "${1:-}" ] || printf '%s\n' "$1"
    printf '%s\n' '260 expect "/home/go"' "260 expect \"[game] spawning map $map\"" \
      '260 expect "[game] ...load successful"' "260 key f10 down" "261 key f10 up"
  } >"$run/input.script"
  play "$run" || code=$?
  if [ -f "$home/screenshots/fernwold_00000.png" ]; then
    mv -f "$home/screenshots/fernwold_00000.png" "$name"
    pictures+=("$name")
    echo "  $base.png"
    if ! missed=$(release_frame_holds "$home/screenshots/fernwold_00000.draw" "${shows[@]}"); then
      while IFS= read -r text; do
        echo "pictures: $base does not show its moment: its frame drew nothing that holds \"$text\" ($out/$base.draw)"
      done <<<"$missed"
      cp -f "$home/screenshots/fernwold_00000.draw" "$out/$base.draw" 2>/dev/null || true
      status=1
    fi
  else
    echo "pictures: $base was not drawn (fernwold exited with $code; log $out/$base.log)"
    cp -f "$run/game.log" "$out/$base.log" 2>/dev/null || true
    status=1
  fi
}

# One map's picture: map, weather, start point index, the picture's name.
picture() {
  shoot "$4" "$1" /home/picture.def "" "$(printf 'def animals {\n}\ndef general {\n    area: "%s"\n    time: "12"\n    weather: "%s"\n    start_id: "%s"\n}\n' "$1" "$2" "$3")" \
    "effect fw_terrain"
}

status=0
pictures=()
for map in "${maps[@]}"; do
  if [ -z "${start[$map]+set}" ]; then
    echo "pictures: no map '$map' (valley, peaks, cross)"
    exit 2
  fi
  for weather in "${weathers[@]}"; do picture "$map" "$weather" "${water[$map]}" "${map}_${weather}"; done
  picture "$map" clear "${start[$map]}" "${map}_start${start[$map]}"
  # The animals' sheet's herd on valley, some 100 units out: the view turned right
  # onto it.
  [ "$map" != valley ] || shoot valley_herd valley /script/mission/valley_herd.def "240 move 195 0" "" \
    "/material/animal/whitetail/|/material/animal/moose/|/material/animal/grizzly/"
done
rm -rf "$out/run"
if [ "${#pictures[@]}" -gt 0 ]; then
  "$build/host-tools/contactsheet" --columns 3 --shrink 4 \
    "$root/data/builtin/system/font/default.font" "$build/gen/builtin" "$out/contact_sheet.png" "${pictures[@]}" ||
    status=1
  echo "pictures: $out"
fi
exit "$status"
