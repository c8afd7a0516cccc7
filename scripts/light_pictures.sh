#!/usr/bin/env bash
# Draws the pictures by which the light on the ground, on the animals and on their
# antlers is judged (docs/pictures.md, "Light"), off-screen, and puts them on one
# contact sheet in build/test/light_pictures/ (or the folder given):
#
# - round 5's start view (peaks, clear: a hill turned from the sun to the left) on
#   each render path the launcher offers, 1, 3, 6, 8 and 14;
# - the same view under the sunset (round 15) and the rain (round 25), the dome of
#   round 18 (peaks, its third stage, clear) and of round 8 (the violet dusk);
# - the animal camera's first three cuts on round 1's first target;
# - the main menu over its background hunt, as the run command's round shows it.
#
# The rounds and cuts are played by the test program with a director beside the game
# (tests/fixtures/director/, the scenarios "start N" and "cuts"), the menu by the game
# program with an input script; each run on the fixed clock in fresh folders of its
# own. Builds the test tree (build/test, as scripts/test.sh configures it) for them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DFERNWOLD_SANITIZE=ON >/dev/null
cmake --build "$build" ${FERNWOLD_JOBS:+-j "$FERNWOLD_JOBS"} --target fernwold fernwold_director gl loaders \
  snddev inpdev base_archive contactsheet
export ASAN_OPTIONS="detect_leaks=0"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"

out="${1:-$build/light_pictures}"
rm -rf "$out"
mkdir -p "$out"
pictures=()

# One run in a copy of the program's folder: its name, the program, the fixed clock's
# step, then the program's arguments. Its pictures are "<name>.png", or
# "<name>_<N>.png" when it takes more than one.
shoot() {
  local name=$1 program=$2 step=$3 run="$out/run_$1"
  shift 3
  mkdir -p "$run/lib" "$run/docs/Fernwold" "$run/config"
  ln -f "$program" "$run/fernwold" 2>/dev/null || cp "$program" "$run/fernwold"
  for plugin in snddev loaders gl inpdev; do ln -sf "$build/bin/lib/$plugin.so" "$run/lib/$plugin.so"; done
  ln -sf "$build/bin/base.tzk" "$run/base.tzk"
  (cd "$run" && XDG_DOCUMENTS_DIR="$run/docs" XDG_CONFIG_HOME="$run/config" FERNWOLD_FIXED_STEP_US="$step" \
    timeout "${FERNWOLD_RUN_SECONDS:-900}" ./fernwold -log "$run/game.log" -env r_mode=1024x768x32x0 "$@" \
    >/dev/null 2>&1) || echo "light_pictures: the run '$name' failed (its log: $run/game.log)"
  local shots=("$run"/docs/Fernwold/screenshots/fernwold_*.png) i=0
  for shot in "${shots[@]}"; do
    [ -f "$shot" ] || continue
    local named="$out/$name.png"
    [ "${#shots[@]}" -eq 1 ] || named="$out/${name}_$i.png"
    mv "$shot" "$named"
    pictures+=("$named")
    i=$((i + 1))
  done
}

director="$build/tests/plugins/fernwold_director"
for path in 1 3 6 8 14; do shoot "round5_path$path" "$director" 100000 -director start 5 -lenv "r_path=$path"; done
shoot round15_sunset "$director" 100000 -director start 15
shoot round25_rain "$director" 100000 -director start 25
shoot round18_clear "$director" 100000 -director start 18
shoot round8_violet "$director" 100000 -director start 8
shoot animal_camera "$director" 100000 -director cuts
# The main menu: a key ends the start screen, F10 takes the menu, "quit" and "yes".
printf '%s\n' "10 key space down" "11 key space up" "27 key f10 down" "28 key f10 up" "40 point 512 220" \
  "41 button 1 down" "42 button 1 up" "60 point 407 340" "61 button 1 down" "62 button 1 up" >"$out/menu.script"
FERNWOLD_INPUT_SCRIPT="$out/menu.script" shoot main_menu "$build/bin/fernwold" 40000

"$build/host-tools/contactsheet" --columns 3 "$root/data/builtin/system/font/default.font" "$build/gen/builtin" \
  "$out/contact_sheet.png" "${pictures[@]}"
echo "light_pictures: ${#pictures[@]} pictures and their contact sheet in $out"
