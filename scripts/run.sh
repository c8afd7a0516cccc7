#!/usr/bin/env bash
# Builds the release tree and runs the game's main job headless: the program plays an
# input script on the fixed clock, in fresh home and settings folders, so every run
# is the same, and takes the pictures of its telling moments, which end up under
# names of their moments beside their contact sheet (docs/pictures.md). Arguments
# are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/release_run.sh
. "$root/scripts/release_run.sh"
release_build
run="$build/run"
release_fresh_home "$run"
# Test support (docs/kernel.md, docs/formats/input-script.md): a clock that moves 40 ms
# a scheduler pass (25 frames a second, above the 19 below which the round screen
# offers its performance tip), and the input of a script. The script plays round 1
# of a new game: the hunter shoots the first buck, the round runs out, the score goes
# into the high-score table under "Hunter", and the program quits through the quit
# question.
export FERNWOLD_FIXED_STEP_US=40000
export FERNWOLD_INPUT_SCRIPT="$build/bin/round1.script"
# Each picture's frame leaves its draw log beside it, which tells whether the picture
# shows its moment (release_run.sh).
export FERNWOLD_SCREENSHOT_DRAW_LOGS=1

# The program writes its log only when asked; a "-log" of the caller's comes first
# and wins. "g_screenshot_ui" keeps the UI and the scope in the script's screenshots,
# so that the pictures show what a player sees.
rm -f "$build/bin/quarn3d.log"
# A script that no longer ends its run would leave the program running: after
# FERNWOLD_RUN_SECONDS (default 900: the run draws every frame, in software where
# there is no graphics card) SIGTERM asks for "quit", and the run counts as failed
# (timeout's status 124).
seconds="${FERNWOLD_RUN_SECONDS:-900}"
status=0
# The program's peak resident memory, as the kernel counts it for the finished process
# (GNU time's maximum resident set size, which takes in what timeout waited for).
peak="$run/peak_memory"
/usr/bin/time -o "$peak" -f '%M' timeout "$seconds" "$build/bin/fernwold" -lenv g_screenshot_ui=1 "$@" -log ||
  status=$?
if [ -f "$build/bin/quarn3d.log" ]; then
  cat "$build/bin/quarn3d.log"
fi
scores="$XDG_DOCUMENTS_DIR/Fernwold/scores.unit"
if [ -f "$scores" ]; then
  echo "---- /home/scores.unit"
  cat "$scores"
fi
if [ "$status" -eq 124 ]; then
  echo "run: the input script did not end the run; it was stopped after $seconds s"
fi
echo "run: fernwold exited with $status"
# GNU time writes a line of its own first when the program did not exit 0.
kib=$(tail -n 1 "$peak" 2>/dev/null || true)
case "$kib" in
  '' | *[!0-9]*) echo "run: the peak resident memory was not measured" ;;
  *) echo "run: peak resident memory $((kib / 1024)) MiB" ;;
esac

# The script's pictures under the names of their moments, beside their contact sheet,
# once the run went well (a failed run's keep their numbers), each with what its frame
# must have drawn: the main menu's entries and title, the round's title, the HUD over
# the ground, the crosshair on an antlered whitetail, the kill's score on the HUD, the
# round's result and the table with "Hunter".
release_name_pictures run '1_main_menu|/system/ui/menu/mainmenu.mat|/system/ui/menu/title.mat' \
  '2_round_start|Round 1' '3_along_the_clearing|0/6|effect fw_terrain' \
  '4_buck_in_the_sights|/system/ui/hud/crosshair.mat|/material/animal/whitetail/antler.mat' '5_after_the_kill|1030' \
  '6_round_result|Time is up.|1030' '7_high_scores|High Scores|Hunter'
exit "$status"
