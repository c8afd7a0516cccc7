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
# have drawn (release_frame_holds). Only a run that went well has its pictures named:
# after a failure (`status` not 0 when called: the program failed, a moment its
# script expected was not reached, the run was stopped), a picture not taken, one
# that shows another screen, or a sheet not written, the pictures and their draw logs
# keep the numbers the game gave them, for a look, and no contact sheet is left: no
# picture of a run that lost its way bears the name of a moment. `status` becomes 1
# unless it tells of a failure already. Once named, the pictures' draw logs are
# removed.
release_name_pictures() {
  local who=$1
  shift
  local shots="$XDG_DOCUMENTS_DIR/Fernwold/screenshots" moments=("$@") numbered=() named=() i texts missed text
  if [ "$status" -ne 0 ]; then
    echo "$who: the run failed: its pictures keep their numbers in $shots and none is named"
    return 0
  fi
  # Every picture taken and showing its moment before any is named.
  for i in "${!moments[@]}"; do
    IFS='|' read -r -a texts <<<"${moments[$i]}"
    numbered+=("$shots/$(printf 'fernwold_%05d' "$i")")
    named+=("$shots/${texts[0]}.png")
    if [ ! -f "${numbered[$i]}.png" ]; then
      echo "$who: picture $i (${texts[0]}) was not taken"
      status=1
    elif ! missed=$(release_frame_holds "${numbered[$i]}.draw" "${texts[@]:1}"); then
      while IFS= read -r text; do
        echo "$who: picture $i (${texts[0]}) does not show its moment: its frame drew nothing that holds \"$text\" (${numbered[$i]}.draw)"
      done <<<"$missed"
      status=1
    fi
  done
  if [ "$status" -ne 0 ]; then
    echo "$who: the pictures keep their numbers in $shots and none is named"
    return 0
  fi
  for i in "${!moments[@]}"; do
    mv -f "${numbered[$i]}.png" "${named[$i]}"
    rm -f "${numbered[$i]}.draw"
  done
  local sheet="$shots/contact_sheet.png" picture
  if ! "$build/host-tools/contactsheet" "$root/data/builtin/system/font/default.font" "$build/gen/builtin" \
    "$sheet" "${named[@]}"; then
    for i in "${!moments[@]}"; do mv -f "${named[$i]}" "${numbered[$i]}.png"; done
    rm -f "$sheet"
    echo "$who: the contact sheet was not written: the pictures keep their numbers in $shots"
    status=1
    return 0
  fi
  echo "$who: pictures in $shots:"
  for picture in "${named[@]}" "$sheet"; do
    echo "  $(basename "$picture") ($(stat -c %s "$picture") bytes)"
  done
}
