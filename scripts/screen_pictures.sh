#!/usr/bin/env bash
# Builds the release tree and plays three runs headless in one fresh home, taking the
# pictures of the screens a player reads (docs/pictures.md, "The screens' pictures"):
# data/run/name.script types a name that holds markup characters into the name entry
# of round 1, at 1024 x 768 on a clock of 40 ms a frame; data/run/screens.script then
# (a restart) walks the high scores, the play menu, the help pages, a round that runs
# out with its result and the performance tip, the options and the quit question, at
# 640 x 480 on a clock of 60 ms a frame, a machine slow enough for the tip;
# data/run/party.script then starts a party game and shows its loading screen. The
# pictures end up under names of their moments beside their contact sheet, in
# build/release/screen_pictures/documents/Fernwold/screenshots. Arguments are passed
# on to every run of the program.
#
# A run fails when a moment its script expects is not in the log by its frame (the
# program then ends at once with exit code 1) and the script fails with it; a picture
# whose frame did not draw the texts of its moment fails it too (release_run.sh). The
# pictures of a failed script keep their numbers: none is named for a moment and no
# contact sheet is written.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/release_run.sh
. "$root/scripts/release_run.sh"
release_build
release_fresh_home "$build/screen_pictures"
seconds="${FERNWOLD_RUN_SECONDS:-1800}"
status=0

# One run of the program on a script, a clock step and a video mode; its log follows.
# The home's "config.cfg" (stored by the run before) would set the mode it holds over
# a "-lenv", so the mode is written into it first.
play() {
  local script=$1 step=$2 mode=$3 code=0
  shift 3
  local config="$XDG_DOCUMENTS_DIR/Fernwold/config.cfg"
  [ -f "$config" ] && sed -i "s/^uset r_mode \".*\"/uset r_mode \"$mode\"/" "$config"
  rm -f "$build/bin/quarn3d.log"
  FERNWOLD_FIXED_STEP_US=$step FERNWOLD_INPUT_SCRIPT="$build/bin/$script" FERNWOLD_SCREENSHOT_DRAW_LOGS=1 \
    timeout "$seconds" "$build/bin/fernwold" -lenv g_screenshot_ui=1 -lenv "r_mode=$mode" "$@" -log || code=$?
  [ -f "$build/bin/quarn3d.log" ] && cat "$build/bin/quarn3d.log"
  echo "pictures: $script ended with $code"
  [ "$code" -eq 0 ] || status=1
}
play name.script 40000 1024x768x32x0 "$@"
# The second run goes on from the home the first left: after a failed one its
# pictures would show a road the script does not know.
[ "$status" -ne 0 ] || play screens.script 60000 640x480x32x0 "$@"
[ "$status" -ne 0 ] || play party.script 40000 1024x768x32x0 "$@"

# Each picture by its moment, with what its screen shows.
release_name_pictures pictures '1_name_entry|A new high score!|<color value=ff0' \
  '2_high_scores|High Scores|<color value=ff0' '3_high_scores_restarted|High Scores|<color value=ff0' \
  '4_online_scores|High Scores|The online scores did not open' '5_play_menu|Play|Normal|Expert' \
  '6_help_hunting|How to hunt' '7_help_scoring|How to hunt' '8_help_controls|How to hunt' '9_help_party|How to hunt' \
  '10_loading|Press any key to start.' '11_round_result|Time is up.|The round is lost.' \
  '12_performance_tip|A tip|The game runs slowly' '13_options|Frames per second|16.7' '14_quit_question|Quit Fernwold?' \
  '15_party_loading|Next hunter, press any key:'
exit "$status"
