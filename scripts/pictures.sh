#!/usr/bin/env bash
# Draws the animals' picture sheet (docs/pictures.md, "The animals' sheet"): every
# animal from the side, the front and three quarters at 3 m in daylight, the herd at
# 100 m from a hunter's eye (and through the scope) and at 50 m, and the rifles as
# held, through the game's renderer off-screen, one PNG a view, then their contact
# sheet. Builds what it needs in the test tree.
#
#   scripts/pictures.sh [FOLDER]
#
# FOLDER  where the pictures go (default build/test/pictures); emptied first.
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
mkdir -p "$out"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
export ASAN_OPTIONS="detect_leaks=0"
FERNWOLD_PICTURES_DIR="$out" FERNWOLD_REQUIRE_GL=1 "$build/tests/game_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='animal_pictures.DISABLED_sheet' >"$out/log.txt" 2>&1 || {
  cat "$out/log.txt"
  echo "pictures: the sheet's views were not drawn" >&2
  exit 1
}
pictures=("$out"/[0-9]*.png)
"$build/host-tools/contactsheet" --columns 3 --shrink 2 "$root/data/builtin/system/font/default.font" \
  "$build/gen/builtin" "$out/sheet.png" "${pictures[@]}"
echo "pictures: ${#pictures[@]} views and their sheet in $out"
