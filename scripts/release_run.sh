# The steps the release tree's scripted runs share (scripts/run.sh,
# scripts/screen_pictures.sh), sourced by them with `root` set to the repository.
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

# The home's screenshots, numbered in the order they were taken, under the names of
# their moments ($2...), and the contact sheet of them all beside them; $1 names the
# caller in what it says. A picture not taken, or a sheet not written, fails the run:
# `status` becomes 1 unless it tells of a failure already.
release_name_pictures() {
  local who=$1
  shift
  local shots="$XDG_DOCUMENTS_DIR/Fernwold/screenshots" moments=("$@") pictures=() i numbered named
  for i in "${!moments[@]}"; do
    numbered="$shots/$(printf 'fernwold_%05d.png' "$i")"
    named="$shots/${moments[$i]}.png"
    if [ -f "$numbered" ]; then
      mv -f "$numbered" "$named"
      pictures+=("$named")
    else
      echo "$who: picture $i (${moments[$i]}) was not taken"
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
