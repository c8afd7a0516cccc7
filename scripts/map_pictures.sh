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
# game's "quit") once it has taken the picture. Every map under every weather is seen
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
  XDG_DOCUMENTS_DIR="$run/documents" XDG_CONFIG_HOME="$run/config" \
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

# One picture: its name, the mission to start (a path of the game's file system), the
# input lines played once the mission has settled, before the F10 (turning the view,
# say), and the text of the mission "/home/picture.def" when the run writes it.
shoot() {
  local name="$out/$1.png" mission=$2 run="$out/run" code=0
  local home="$run/documents/Fernwold"
  rm -rf "$run"
  mkdir -p "$home" "$run/config"
  [ -z "${4:-}" ] || printf '%s' "$4" >"$home/picture.def"
  printf 'start %s\n' "$mission" >"$home/go"
  {
    printf '%s\n' "10 key space down" "11 key space up" "40 key grave down" "41 key grave up"
    local frame=50 key
    for key in e x e c space slash h o m e slash g o enter; do
      printf '%s\n' "$frame key $key down" "$((frame + 1)) key $key up"
      frame=$((frame + 2))
    done
    [ -z "${3:-}" ] || printf '%s\n' "$3"
    printf '%s\n' "260 key f10 down" "261 key f10 up"
  } >"$run/input.script"
  play "$run" || code=$?
  if [ -f "$home/screenshots/fernwold_00000.png" ]; then
    mv -f "$home/screenshots/fernwold_00000.png" "$name"
    pictures+=("$name")
    echo "  $(basename "$name")"
  else
    echo "pictures: $(basename "$name" .png) was not drawn (fernwold exited with $code; log $out/$1.log)"
    cp -f "$run/game.log" "$out/$1.log" 2>/dev/null || true
    status=1
  fi
}

# One map's picture: map, weather, start point index, the picture's name.
picture() {
  shoot "$4" /home/picture.def "" "$(printf 'def animals {\n}\ndef general {\n    area: "%s"\n    time: "12"\n    weather: "%s"\n    start_id: "%s"\n}\n' "$1" "$2" "$3")"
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
  [ "$map" != valley ] || shoot valley_herd /script/mission/valley_herd.def "240 move 195 0"
done
rm -rf "$out/run"
if [ "${#pictures[@]}" -gt 0 ]; then
  "$build/host-tools/contactsheet" --columns 3 --shrink 4 \
    "$root/data/builtin/system/font/default.font" "$build/gen/builtin" "$out/contact_sheet.png" "${pictures[@]}" ||
    status=1
  echo "pictures: $out"
fi
exit "$status"
