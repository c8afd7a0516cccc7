#!/usr/bin/env bash
# Draws the animals' picture sheet (docs/pictures.md, "The animals' sheet"): every
# animal from the side, the front and three quarters at 3 m in daylight, the herd at
# 100 m from a hunter's eye (and through the scope) and at 50 m, and the rifles as
# held; then the plants' sheet ("The plants' sheet"): the acatia near from every side
# and across a meadow, every plant near and far detail, and the screening spruce
# before a waiting moose; through the game's renderer off-screen, one PNG a view, then
# each sheet's contact sheet. Builds what it needs in the test tree.
#
#   scripts/pictures.sh [FOLDER]
#
# FOLDER  where the pictures go (default build/test/pictures; the plants' in its
#         folder "plants"); emptied first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

build="${FERNWOLD_BUILD_DIR:-$root/build/test}"
out="${1:-$build/pictures}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DFERNWOLD_SANITIZE=ON >/dev/null
cmake --build "$build" ${FERNWOLD_JOBS:+-j "$FERNWOLD_JOBS"} --target game_tests contactsheet

rm -rf "$out"
mkdir -p "$out/plants"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export ASAN_OPTIONS="detect_leaks=0"
# One sheet: its test's views into a folder, then their contact sheet there.
sheet() {
  local test=$1 folder=$2 pictures
  FERNWOLD_PICTURES_DIR="$folder" FERNWOLD_REQUIRE_GL=1 "$build/tests/game_tests" \
    --gtest_also_run_disabled_tests --gtest_filter="$test.DISABLED_sheet" >"$folder/log.txt" 2>&1 || {
    cat "$folder/log.txt"
    echo "pictures: the views of $test were not drawn" >&2
    exit 1
  }
  pictures=("$folder"/[0-9]*.png)
  "$build/host-tools/contactsheet" --columns 3 --shrink 2 "$root/data/builtin/system/font/default.font" \
    "$build/gen/builtin" "$folder/sheet.png" "${pictures[@]}"
  echo "pictures: ${#pictures[@]} views and their sheet in $folder"
}
sheet animal_pictures "$out"
sheet plant_pictures "$out/plants"
