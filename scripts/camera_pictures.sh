#!/usr/bin/env bash
# Draws what the animal camera shows, off-screen, for a person to judge as a player
# would: in each round asked, the first running animal of a kind filmed through
# "animalcam", a picture every half second (the director's "film" scenario,
# tests/fixtures/director/), each logged with the camera's height over the animal's
# feet and its look down at it; one contact sheet a film in build/test/camera_pictures/
# (or the folder given).
#
#   scripts/camera_pictures.sh [FOLDER] [ROUND:KIND[:PICTURES] ...]
#
# Without films named: the squirrel of rounds 25 and 28 on the steep map's slopes, the
# whitetail of round 16 among its companions, the grizzly of round 16 and the
# whitetail of round 26. Builds the test tree (build/test, as scripts/test.sh configures
# it; FERNWOLD_BUILD_DIR names another) for them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="${FERNWOLD_BUILD_DIR:-$root/build/test}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DFERNWOLD_SANITIZE=ON >/dev/null
fi
cmake --build "$build" ${FERNWOLD_JOBS:+-j "$FERNWOLD_JOBS"} --target fernwold_director gl loaders \
  snddev inpdev base_archive contactsheet
export ASAN_OPTIONS="detect_leaks=0"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"

out="${1:-$build/camera_pictures}"
shift || true
films=("$@")
[ "${#films[@]}" -gt 0 ] || films=(25:squirrel 28:squirrel 16:whitetail 16:grizzly 26:whitetail)
rm -rf "$out"
mkdir -p "$out"
director="$build/tests/plugins/fernwold_director"

for film in "${films[@]}"; do
  IFS=: read -r round kind count <<<"$film"
  name="round${round}_$kind"
  run="$out/run_$name"
  mkdir -p "$run/lib" "$run/docs/Fernwold" "$run/config"
  ln -f "$director" "$run/fernwold" 2>/dev/null || cp "$director" "$run/fernwold"
  for plugin in snddev loaders gl inpdev; do ln -sf "$build/bin/lib/$plugin.so" "$run/lib/$plugin.so"; done
  ln -sf "$build/bin/base.tzk" "$run/base.tzk"
  (cd "$run" && XDG_DOCUMENTS_DIR="$run/docs" XDG_CONFIG_HOME="$run/config" FERNWOLD_FIXED_STEP_US=40000 \
    timeout "${FERNWOLD_RUN_SECONDS:-1800}" ./fernwold -log "$run/game.log" -env r_mode=1024x768x32x0 \
    -director film "$round" "$kind" "${count:-40}" >/dev/null 2>&1) ||
    echo "camera_pictures: the film '$name' failed (its log: $run/game.log)"
  grep -o '\[director\] film [0-9]*:.*' "$run/game.log" >"$out/$name.txt" || true
  pictures=()
  i=0
  for shot in "$run"/docs/Fernwold/screenshots/fernwold_*.png; do
    [ -f "$shot" ] || continue
    named="$out/${name}_$(printf %02d "$i").png"
    mv "$shot" "$named"
    pictures+=("$named")
    i=$((i + 1))
  done
  if [ "${#pictures[@]}" -gt 0 ]; then
    "$build/host-tools/contactsheet" --columns 5 --shrink 4 "$root/data/builtin/system/font/default.font" \
      "$build/gen/builtin" "$out/$name.sheet.png" "${pictures[@]}"
  fi
  echo "camera_pictures: $name: ${#pictures[@]} pictures"
done
echo "camera_pictures: the films and their sheets in $out"
