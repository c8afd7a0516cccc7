# The steps the release tree's scripted runs share (scripts/run.sh,
# scripts/screen_pictures.sh, scripts/map_pictures.sh), sourced by them with `root`
# set to the repository.
# shellcheck shell=bash disable=SC2154 # root and status are the caller's

# Installs what is missing, then configures and builds the release tree into `build`
# (FERNWOLD_JOBS jobs when set).
release_build() {
  "$root/scripts/setup.sh"
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFERNWOLD_TESTS=OFF -DFERNWOLD_BENCH=OFF >/dev/null
  cmake --build "$build" ${FERNWOLD_JOBS:+-j "$FERNWOLD_JOBS"}
}

# Fresh folders below $1 for the game's home ("/home", in the documents folder) and for
# the settings store.
release_fresh_home() {
  rm -rf "$1"
  mkdir -p "$1/documents" "$1/config"
  export XDG_DOCUMENTS_DIR="$1/documents"
  export XDG_CONFIG_HOME="$1/config"
}

# Whether a picture's frame drew what its moment shows: each text after the first
# argument, the draw log that FERNWOLD_SCREENSHOT_DRAW_LOGS leaves beside a picture, is
# part of one of its records (a glyph run's text or an image's material in the 2D
# records, a draw's material and effect in the scene). Prints each text it misses.
release_frame_holds() {
  local draw=$1 text missed=0
  shift
  for text in "$@"; do
    # Not grep -q: it would stop reading at the first match, and the pipe's writer,
    # cut off, would fail the pipeline (pipefail).
    if ! { [ -f "$draw" ] && grep -E '^(ui|draw) ' "$draw" | grep -F -- "$text" >/dev/null; }; then
      echo "$text"
      missed=1
    fi
  done
  return "$missed"
}

# The home's screenshots, numbered in the order they were taken, under the names of
# their moments, and the contact sheet of them all beside them; $1 names the caller in
# what it says, each further argument is a moment: its name, then the texts its screen
# shows, parted by "|" ("5_play_menu|Play|Normal"), which the picture's frame must
# have drawn (release_frame_holds). A picture not taken, one that shows another
# screen, or a sheet not written fails the run: `status` becomes 1 unless it tells of
# a failure already. The draw logs of the pictures that show their moments are
# removed; those of the others stay for a look.
release_name_pictures() {
  local who=$1
  shift
  local shots="$XDG_DOCUMENTS_DIR/Fernwold/screenshots" moments=("$@") pictures=() i name texts numbered named
  local draw missed text
  for i in "${!moments[@]}"; do
    IFS='|' read -r -a texts <<<"${moments[$i]}"
    name=${texts[0]}
    numbered="$shots/$(printf 'fernwold_%05d' "$i")"
    named="$shots/$name.png"
    draw="$shots/$name.draw"
    if [ ! -f "$numbered.png" ]; then
      echo "$who: picture $i ($name) was not taken"
      [ "$status" -ne 0 ] || status=1
      continue
    fi
    mv -f "$numbered.png" "$named"
    pictures+=("$named")
    rm -f "$draw"
    [ ! -f "$numbered.draw" ] || mv -f "$numbered.draw" "$draw"
    if missed=$(release_frame_holds "$draw" "${texts[@]:1}"); then
      rm -f "$draw"
    else
      while IFS= read -r text; do
        echo "$who: picture $i ($name) does not show its moment: its frame drew nothing that holds \"$text\" ($draw)"
      done <<<"$missed"
      [ "$status" -ne 0 ] || status=1
    fi
  done
  [ "${#pictures[@]}" -gt 0 ] || return 0
  local sheet="$shots/contact_sheet.png" picture
  "$build/host-tools/contactsheet" "$root/data/builtin/system/font/default.font" "$build/gen/builtin" \
    "$sheet" "${pictures[@]}" || { [ "$status" -ne 0 ] || status=1; }
  echo "$who: pictures in $shots:"
  for picture in "${pictures[@]}" "$sheet"; do
    [ -f "$picture" ] && echo "  $(basename "$picture") ($(stat -c %s "$picture") bytes)"
  done
  return 0
}
