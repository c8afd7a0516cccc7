#!/usr/bin/env bash
# Measures the engine's budget figures side by side in one run and writes them, with
# the machine, its cores, the load average and the date of the run, to
# docs/performance.md (the page is generated: edit this script, not the page).
#
# Builds the release tree (build/release, as the run command does) with its
# benchmark programs when they are missing or stale, then runs two invocations, each
# with its benchmarks interleaved in random order over the repetitions: the core's
# figures beside their peers in bench_qrncore, then the game's in bench_game, then the
# README's run off-screen and in a window for their peak memory. The medians of the
# repetitions come from Google Benchmark's JSON output. A developer's
# tool for a release build: never run by the tests.
#
# The drawn frame (round 1 with 20 targets and a herd of 20 at 1024 x 768 on the
# software rasteriser with 8 and with 4 threads, its draws, vertices and rasterised
# fragments; the main menu's frame; the same frame in a window of a virtual X server of
# 1920 x 1080, and full screen there, scaled over the screen)
# and the README's run (peak memory and wall time, off-screen and in a window) can be
# measured beside an earlier commit's: FIGURES_BEFORE=<commit> checks that commit out
# into build/before-src and builds its release tree in build/before (or
# FIGURES_BEFORE_BUILD names such a tree already built), and the page gets a "before"
# column of the same figures (a commit whose benchmark counts no fragments gives none).
# The frames (lines 6, 7, 12 and 13) are measured in turns, one repetition of each
# after the other and of each tree after the other's, so that a shared machine's load
# weighs on all of them alike.
#
# FIGURES_CORE_REPETITIONS (default 9) and FIGURES_GAME_REPETITIONS (default 3) set
# the repetitions; with the defaults a run takes some four to nine minutes on a busy
# machine of 8 cores, most of it the game's figures (each of their repetitions boots
# the game, starts round 1 and draws its frames on the software rasteriser). The hunt
# frame is round 1 as it plays; its figures with more targets and a herd (whose start
# alone takes a minute a repetition) are docs/hunt.md's. FERNWOLD_JOBS (default 3)
# sets the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

core_reps="${FIGURES_CORE_REPETITIONS:-9}"
game_reps="${FIGURES_GAME_REPETITIONS:-3}"
build="$root/build/release"
page="$root/docs/performance.md"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFERNWOLD_TESTS=OFF -DFERNWOLD_BENCH=ON >/dev/null
cmake --build "$build" -j "${FERNWOLD_JOBS:-3}"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The renderer's frame is timed on the software rasteriser's own threads, one a core
# (its goal is for 8 cores): a thread limit of the caller's (the tests set one) would
# make it another figure.
unset LP_NUM_THREADS

# Each benchmark by its exact name: the core's pairs, then the game's figures.
core='^(bm_unit_file_read|bm_rapidjson_dom_parse|bm_vptrhash_put|bm_unordered_map_put|bm_crc32_(quarn|zlib)/1048576)$'
game='^(BM_hunt_frame/targets:0/herd:0/.*|BM_boot_to_menu/.*)$'
# The drawn frames, off-screen and in a window, each repetition a run of its own (taken
# in turns with each other and with the earlier tree's).
frame8='^BM_render_frame/threads:8/.*$'
frame4='^BM_render_frame/threads:4/.*$'
menu_frame='^BM_menu_frame/.*$'
window_frame='^BM_render_frame/threads:8/.*$'
full_frame='^BM_render_frame_full_screen/.*$'

# The earlier commit's release tree, when asked for.
before_build="${FIGURES_BEFORE_BUILD:-}"
if [ -z "$before_build" ] && [ -n "${FIGURES_BEFORE:-}" ]; then
  before_src="$root/build/before-src"
  if [ -d "$before_src" ]; then
    git -C "$before_src" checkout -q --detach "$FIGURES_BEFORE"
  else
    git -C "$root" worktree add -q --detach "$before_src" "$FIGURES_BEFORE"
  fi
  before_build="$root/build/before"
  CCACHE_BASEDIR="$before_src" cmake -S "$before_src" -B "$before_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNWOLD_TESTS=OFF -DFERNWOLD_BENCH=ON >/dev/null
  CCACHE_BASEDIR="$before_src" cmake --build "$before_build" -j "${FERNWOLD_JOBS:-3}"
fi
before_commit=""
if [ -n "$before_build" ]; then
  before_commit=$(git -C "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$before_build/CMakeCache.txt")" \
    rev-parse --short HEAD 2>/dev/null || echo unknown)
fi

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
seconds_start=$SECONDS
# run PROGRAM FILTER REPETITIONS JSON LAUNCHER...: a benchmark program of the tree
# $tree (the release tree unless set), started through the launcher (env, xvfb-run).
tree=$build
run() {
  local program=$1 filter=$2 reps=$3 json=$4
  shift 4
  echo "figures: $tree/bench/$program $filter, $reps repetitions (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$@" "$tree/bench/$program" --benchmark_filter="$filter" \
    --benchmark_enable_random_interleaving=true --benchmark_repetitions="$reps" \
    --benchmark_out="$json" --benchmark_out_format=json
}
off_screen=(env -u DISPLAY -u WAYLAND_DISPLAY)
in_window=(xvfb-run -a -s "-screen 0 1920x1080x24" env)
run bench_qrncore "$core" "$core_reps" "$out/core.json" "${off_screen[@]}"
run bench_game "$game" "$game_reps" "$out/game.json" "${off_screen[@]}"
# The earlier tree's frame: its benchmark may know no thread argument, so the
# rasteriser's threads are set from outside (its game inherits them).
before_frame='^BM_render_frame/(threads:8/)?iterations:60/manual_time$'
for ((k = 1; k <= game_reps; ++k)); do
  tree=$build
  run bench_game "$frame8" 1 "$out/now8.$k.json" "${off_screen[@]}"
  run bench_game "$frame4" 1 "$out/now4.$k.json" "${off_screen[@]}"
  run bench_game "$menu_frame" 1 "$out/menu.$k.json" "${off_screen[@]}"
  run bench_game "$window_frame" 1 "$out/window.$k.json" "${in_window[@]}"
  run bench_game "$full_frame" 1 "$out/full.$k.json" "${in_window[@]}"
  if [ -n "$before_build" ]; then
    tree=$before_build
    run bench_game "$before_frame" 1 "$out/before8.$k.json" "${off_screen[@]}" LP_NUM_THREADS=8
    run bench_game "${before_frame/threads:8/threads:4}" 1 "$out/before4.$k.json" "${off_screen[@]}" \
      LP_NUM_THREADS=4
    run bench_game "$menu_frame" 1 "$out/before_menu.$k.json" "${off_screen[@]}" LP_NUM_THREADS=8
    run bench_game "$before_frame" 1 "$out/before_window.$k.json" "${in_window[@]}" LP_NUM_THREADS=8
  fi
done
tree=$build

# The README's run with the program of tree $1: "KiB SECONDS" (GNU time's maximum
# resident set size and elapsed wall time), empty when the run did not end with exit
# code 0. The window's frames are not synchronised to a display.
peak_run() {
  local tree=$1 dir="$out/$2"
  shift 2
  mkdir -p "$dir/documents/Fernwold" "$dir/config"
  printf 'uset r_fullscreen "0"\r\nuset r_vsync "0"\r\n' >"$dir/documents/Fernwold/config.cfg"
  echo "figures: the README's run, $dir (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  XDG_DOCUMENTS_DIR="$dir/documents" XDG_CONFIG_HOME="$dir/config" FERNWOLD_FIXED_STEP_US=40000 \
    FERNWOLD_INPUT_SCRIPT="$tree/bin/round1.script" "$@" /usr/bin/time -o "$dir/peak" -f '%M %e' \
    timeout 900 "$tree/bin/fernwold" -lenv g_screenshot_ui=1 >"$dir/out" 2>&1 && tail -n 1 "$dir/peak" || true
}
peak_off=$(peak_run "$build" off_screen "${off_screen[@]}")
peak_window=$(peak_run "$build" window "${in_window[@]}")
before_off="" before_window=""
if [ -n "$before_build" ]; then
  before_off=$(peak_run "$before_build" before_off_screen "${off_screen[@]}")
  before_window=$(peak_run "$before_build" before_window "${in_window[@]}")
fi
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
minutes=$(((SECONDS - seconds_start + 30) / 60))

# The commit measured, and whether the tree had changes of its own (a page of an
# earlier run left uncommitted is none).
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no -- . ':!docs/performance.md' 2>/dev/null)" ]; then
  commit="$commit with changes"
fi
cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')

status=0
FIG_STARTED=$started FIG_MINUTES=$minutes FIG_COMMIT=$commit FIG_CPU=$cpu FIG_CORES=$(nproc) \
  FIG_LOAD_START=$load_start FIG_LOAD_END=$load_end FIG_CORE_REPS=$core_reps \
  FIG_GAME_REPS=$game_reps FIG_PEAK_OFF=$peak_off FIG_PEAK_WINDOW=$peak_window FIG_BEFORE_COMMIT=$before_commit \
  FIG_BEFORE_OFF=$before_off FIG_BEFORE_WINDOW=$before_window \
  python3 - "$out/core.json" "$out/game.json" "$out/performance.md" "$out" <<'EOF' || status=$?
import json, os, statistics, sys

core_path, game_path, page_path, out_dir = sys.argv[1:5]
errors = []

def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians, failed = {}, {}
    for r in runs:
        name = r.get("run_name", r["name"])
        if r.get("error_occurred"):
            failed[name] = r.get("error_message", "failed")
        elif r.get("aggregate_name") == "median":
            medians[name] = r
    return medians, failed

core, core_failed = load(core_path)
game, game_failed = load(game_path)
failed = {**core_failed, **game_failed}

def median(runs, name, field):
    r = runs.get(name)
    if r is None:
        errors.append(name + ": " + failed.get(name, "no result"))
        return None
    # Times in their own unit; this page gives milliseconds and microseconds.
    value = r[field]
    if field in ("real_time", "cpu_time"):
        value *= {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
    return value

def num(v, digits=0):
    return "—" if v is None else f"{v:,.{digits}f}"

def met(ok):
    return "—" if ok is None else ("met" if ok else "**not met**")

rows = []

def pair(line, ours, peer, field, scale, unit, goal, goal_text, digits=1):
    a, b = median(core, ours, field), median(core, peer, field)
    ratio = a / b if a is not None and b else None
    rows.append((line, f"{num(a and a * scale, digits)} {unit}", f"{num(b and b * scale, digits)} {unit}",
                 "—" if ratio is None else f"{ratio:.2f}×", goal_text,
                 met(None if ratio is None else ratio >= goal)))

def alone(line, value_text, value, goal, goal_text):
    rows.append((line, value_text, "—", "—", goal_text, met(None if value is None else value <= goal)))

# 1. The hunt frame: update, UI and the wave together (the counter budget_us).
name = "BM_hunt_frame/targets:0/herd:0/iterations:500/manual_time"
budget = median(game, name, "budget_us")
alone("1. hunt frame, round 1: update + UI + wave (processor time)", f"{num(budget)} µs", budget, 500.0, "< 500 µs")
r = game.get(name)
hunt_details = (f"update {r['update_us']:.0f} µs, UI {r['ui_us']:.0f} µs, wave {r['wave_us']:.0f} µs, with "
                f"{r['targets']:.1f} targets walking on average; the scene's drawing, outside the goal, "
                f"{r['draw_us'] / 1000:.1f} ms") if r else "no shares: the benchmark did not run"

# 2-4. The core beside its peers: rates (bytes or items a second of processor time).
pair("2. unit reader (100k units) vs RapidJSON DOM, same data", "bm_unit_file_read", "bm_rapidjson_dom_parse",
     "bytes_per_second", 1e-6, "MB/s", 0.5, "≥ 0.5×")
pair("3. hash insert (2964 keys) vs std::unordered_map", "bm_vptrhash_put", "bm_unordered_map_put",
     "items_per_second", 1e-6, "M/s", 1.0, "≥ 1×")
pair("4. CRC-32 of 1 MiB vs zlib", "bm_crc32_quarn/1048576", "bm_crc32_zlib/1048576",
     "bytes_per_second", 1e-9, "GB/s", 0.8, "≥ 0.8×", 2)

# 5. Boot to the first frame of the main menu: wall clock of the program's run, which
#    quits right after that frame.
#    The figure is the median run: the mean, beside it, moves with the slow runs a
#    virtual machine makes when its freed memory has gone back to its host.
boot_name = "BM_boot_to_menu/min_time:3.000/manual_time"
boot = median(game, boot_name, "median_ms")
r = game.get(boot_name)
boot_mean = median(game, boot_name, "real_time") if r else None
slow = round(r["slow_runs"]) if r else 0
boot_details = (f"the median of {r['runs']:.0f} runs a repetition; their mean {boot_mean:.0f} ms, with "
                f"{slow} run{'' if slow == 1 else 's'} over 1.3 times the median") if r else "no runs"
alone("5. boot to the first main-menu frame, then quit (wall clock, median run)", f"{num(boot)} ms", boot, 300.0,
      "≤ 300 ms")

# The drawn frame and the README's run, now and (when measured) before: rows of
# figure, before, now, goal, met.
def ms(r):
    if r is None:
        return None
    return r["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]

def load_turns(prefix):
    """The runs of one benchmark taken one repetition a file (prefix.1.json, ...): a
    run whose time and counters are the medians of theirs, or None."""
    runs = []
    k = 1
    while os.path.exists(os.path.join(out_dir, f"{prefix}.{k}.json")):
        with open(os.path.join(out_dir, f"{prefix}.{k}.json")) as f:
            for r in json.load(f)["benchmarks"]:
                if r.get("error_occurred"):
                    failed[r.get("run_name", r["name"])] = r.get("error_message", "failed")
                elif r.get("run_type", "iteration") == "iteration":
                    runs.append(r)
        k += 1
    if not runs:
        return None
    merged = dict(runs[0])
    for key, value in runs[0].items():
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            merged[key] = statistics.median(r[key] for r in runs if isinstance(r.get(key), (int, float)))
    return merged

env = os.environ
has_before = bool(env.get("FIG_BEFORE_COMMIT"))
before = {8: load_turns("before8"), 4: load_turns("before4"), "window": load_turns("before_window")}
now = {8: load_turns("now8"), 4: load_turns("now4"), "window": load_turns("window"), "full": load_turns("full")}
menu = load_turns("menu")
before_menu = load_turns("before_menu")
for key, what in ((8, "the frame with 8 threads"), (4, "the frame with 4 threads"), ("window", "the frame in a window"),
                  ("full", "the frame full screen")):
    if now[key] is None:
        errors.append(f"{what}: " + ("no result" if not failed else "; ".join(f"{k}: {v}" for k, v in failed.items())))
if menu is None:
    errors.append("the main menu's frame: no result")

def fmt(v, unit="", digits=1):
    return "—" if v is None else f"{v:,.{digits}f}{unit}"

def counter(r, key, scale=1.0):
    return r[key] * scale if r is not None and key in r else None

def run_figures(text):
    parts = (text or "").split()
    if len(parts) != 2:
        return None, None
    return int(parts[0]) / 1024, float(parts[1])

peak_off, wall_off = run_figures(env.get("FIG_PEAK_OFF"))
peak_window, wall_window = run_figures(env.get("FIG_PEAK_WINDOW"))
before_peak_off, before_wall_off = run_figures(env.get("FIG_BEFORE_OFF"))
before_peak_window, before_wall_window = run_figures(env.get("FIG_BEFORE_WINDOW"))
for where, peak in (("off-screen", peak_off), ("in a window", peak_window)):
    if peak is None:
        errors.append(f"the README's run {where}: it did not end with exit code 0")

frame_rows = []
def frame_row(label, b, n, unit, goal_text, ok, digits=1):
    frame_rows.append((label, fmt(b, unit, digits) if has_before else "—", fmt(n, unit, digits), goal_text, met(ok)))

t8, t4, tw = ms(now[8]), ms(now[4]), ms(now["window"])
frame_row("6. frame of round 1, 8 threads (wall clock)", ms(before[8]), t8, " ms", "≤ 16.7 ms",
          None if t8 is None else t8 <= 16.7)
frame_row("7. the same frame, 4 threads", ms(before[4]), t4, " ms", "≤ 33 ms", None if t4 is None else t4 <= 33.0)
frame_row("8. draws a frame", counter(before[8], "draws"), counter(now[8], "draws"), "", "—", None, 0)
frame_row("9. vertices a frame", counter(before[8], "vertices", 1e-3), counter(now[8], "vertices", 1e-3), " k",
          "—", None, 0)
frame_row("10. fragments rasterised a frame", counter(before[8], "fragments", 1e-6), counter(now[8], "fragments", 1e-6),
          " M", "—", None, 2)
frame_row("11. overdraw (fragments over the frame's pixels)", counter(before[8], "overdraw"),
          counter(now[8], "overdraw"), "×", "—", None, 2)
frame_row("12. the main menu's frame, 8 threads", ms(before_menu), ms(menu), " ms", "≤ 16.7 ms",
          None if menu is None else ms(menu) <= 16.7)
ratio = tw / t8 if tw is not None and t8 else None
before_ratio = (ms(before["window"]) / ms(before[8])
                if before["window"] is not None and before[8] is not None else None)
frame_row("13. the frame in a window (Xvfb, no vsync), 8 threads", ms(before["window"]), tw, " ms", "—", None)
frame_row("14. window over off-screen", before_ratio, ratio, "×", "≤ 1.1×", None if ratio is None else ratio <= 1.1,
          2)
frame_row("15. the README's run off-screen: peak resident memory", before_peak_off, peak_off, " MiB", "≤ 350 MiB",
          None if peak_off is None else peak_off <= 350, 0)
frame_row("16. the README's run in a window: peak resident memory", before_peak_window, peak_window, " MiB",
          "≤ 350 MiB", None if peak_window is None else peak_window <= 350, 0)
frame_row("17. the README's run off-screen: wall time", before_wall_off, wall_off, " s", "≤ 120 s",
          None if wall_off is None else wall_off <= 120, 0)
frame_row("18. the README's run in a window: wall time", before_wall_window, wall_window, " s", "—", None, 0)
tf = ms(now["full"])
full_ratio = tf / tw if tf is not None and tw else None
frame_row("19. the frame full screen (Xvfb of 1920 × 1080, no vsync), 8 threads", None, tf, " ms", "—", None)
frame_row("20. full screen over the window", None, full_ratio, "×", "≤ 1.1×",
          None if full_ratio is None else full_ratio <= 1.1, 2)
render_details = (f"{now[8]['program_changes']:.0f} program changes and {now[8]['texture_binds']:.0f} texture "
                  f"binds a frame") if now[8] else "no counts"
if now[8] and "calling_thread_ms" in now[8]:
    render_details += (f"; the calling thread's processor time, the part of the frame no other thread can take "
                       f"(`calling_thread_ms`), {now[8]['calling_thread_ms']:.1f} ms")

lines = [
    "# Performance figures",
    "",
    "Generated by `scripts/figures.sh` (do not edit by hand; run the script again to",
    "regenerate it). One run, every pair measured side by side in the same invocation,",
    "benchmarks interleaved in random order over the repetitions, medians of the",
    "repetitions.",
    "",
    f"- Run: {env['FIG_STARTED']}, about {env['FIG_MINUTES']} minutes, commit {env['FIG_COMMIT']}, release build",
    "  (`build/release`, RelWithDebInfo).",
    f"- Machine: {env['FIG_CPU']}, {env['FIG_CORES']} cores.",
    f"- Load average (1, 5, 15 minutes): {env['FIG_LOAD_START']} at the start, {env['FIG_LOAD_END']} at the end;",
    "  the machine is shared, so figures of wall-clock time move with it.",
    f"- Repetitions: {env['FIG_CORE_REPS']} for the core's pairs (`bench_qrncore`), {env['FIG_GAME_REPS']} for the",
    f"  game's figures (`bench_game`).",
    "",
    "| line | ours | peer | ratio | goal | |",
    "| --- | ---: | ---: | ---: | --- | --- |",
]
lines += ["| " + " | ".join(row) + " |" for row in rows]
lines += [
    "",
    "## The drawn frame and the README's run",
    "",
    ("Before: commit " + env["FIG_BEFORE_COMMIT"] + ", measured in the same run, the frames of the "
     "two trees (lines 6, 7, 12 and 13) in turns, a repetition of each after the other (a figure its benchmark does "
     "not give is —)." if has_before else "No earlier commit was measured in this run (FIGURES_BEFORE)."),
    "",
    "| line | before | now | goal | |",
    "| --- | ---: | ---: | --- | --- |",
]
lines += ["| " + " | ".join(row) + " |" for row in frame_rows]
lines += [
    "",
    "## The lines",
    "",
    "1. One frame of round 1 on \"valley\" as the game plays it (its own targets, no",
    "   further targets or herd), 500 frames of 40 ms a",
    "   repetition, each repetition booted in a child process with the same seed",
    "   (`BM_hunt_frame`, bench/game/hunt_frame_bench.cpp). The figure is the counter",
    "   `budget_us`: the scene's update, the UI and the update of the water's wave",
    "   texture, on the thread's processor clock; the scene's drawing is timed beside",
    "   it but is not part of the goal, and so is the frame's end (the renderer",
    "   finishing and presenting it). The UI's share counts its draws handed to",
    "   \"lib/gl\" too, whose driver (here the software rasteriser) does part of its work",
    "   on the calling thread. Goal: under 0.5 ms. Shares (medians): " + hunt_details + ".",
    "   These shares with more targets and a herd, and their analysis: docs/hunt.md.",
    "2. Reading a unit file of 100k units with two references each into real units",
    "   (`bm_unit_file_read`, bench/qrncore/unit_file_bench.cpp) beside RapidJSON's DOM",
    "   parse of the same data as JSON (`bm_rapidjson_dom_parse`), neither timing its",
    "   teardown; the ratio is of bytes a second of processor time. Goal: at least half",
    "   the peer's rate. Analysis: docs/units.md.",
    "3. Inserting 2964 keys (unit classes, archive paths) into a fresh `vptrhash_t`",
    "   (`bm_vptrhash_put`, bench/qrncore/collections_bench.cpp) beside",
    "   `std::unordered_map<std::string, void *>`; the ratio is of inserts a second.",
    "   Goal: at least as fast. Analysis: docs/containers.md.",
    "4. CRC-32 of 1 MiB (`bm_crc32_quarn`, bench/qrncore/checksum_bench.cpp) beside",
    "   zlib's `crc32`; the ratio is of bytes a second. Goal: at least 0.8 of zlib's",
    "   rate. Analysis: docs/numerics.md.",
    "5. The built program booted to the main menu by `boot_menu.script` on the fixed",
    "   clock, in fresh folders (`BM_boot_to_menu`, bench/game/program_bench.cpp);",
    "   wall clock from the program's start to its exit. A key ends the start screen at",
    "   the earliest frame, the background map starts and the first frame of the main",
    "   menu over it is drawn at 1024 × 768 on the software rasteriser and presented;",
    "   the run quits right after that frame, so the figure is the boot to the menu",
    f"   plus the program's shutdown: {boot_details}. Goal: 300 ms.",
    "   Analysis: docs/game-process.md.",
    "6.-11. One frame of round 1 (20 targets, a herd of 20) drawn by the renderer plug-in",
    "   \"lib/gl\" at the game's mode, 1024 × 768, off-screen on Mesa's software",
    "   rasteriser (llvmpipe) with 8 threads (`LP_NUM_THREADS`), then 4, and one pixel",
    "   read back (`BM_render_frame/threads:N`, bench/game/hunt_frame_bench.cpp); wall",
    "   clock, 60 frames a repetition. Its draws, vertices and the fragments the",
    "   rasteriser covered (its pipeline statistics, which count those the early depth",
    "   test then spares the shading too), the overdraw being those",
    f"   fragments over the 786,432 pixels of the frame; {render_details}. Goals: 16.7 ms",
    "   (60 frames a second) on 8 threads, 33 ms on 4. Where the time goes, draw by",
    "   draw: docs/graphics.md (\"What a frame costs\").",
    "12. The main menu's frame over its background map, drawn the same way",
    "   (`BM_menu_frame/threads:8`). It draws what the background hunt's camera films",
    "   at that moment, so its cost follows the spot the camera stands on: a look",
    "   across the meadow with some hundred separate trees in the picture, each drawn",
    "   in draws of its own (some 400 draws, 400 k vertices), costs half as much again",
    "   as one toward the wood's edge, whose far trees are drawn as one band (some 150",
    "   draws, 250 k vertices), nearly all of it on the calling thread.",
    "13.-14. Line 6's frame in a window of a virtual X server (Xvfb, a screen of",
    "   1920 × 1080), vsync off: the same benchmark run under `xvfb-run`. Goal: within",
    "   10 % of off-screen.",
    "15.-18. The README's run (`scripts/run.sh`'s round, 3,547 frames at 1024 × 768,",
    "   the rasteriser a thread a core) played by the built program off-screen (EGL",
    "   into a framebuffer object) and in a window of Xvfb: peak resident memory (GNU",
    "   time's maximum resident set size, as `run.sh` prints it) and wall time. Goals:",
    "   350 MiB each way; two minutes off-screen on a quiet machine of 8 cores. What",
    "   holds the memory (a heap profile of the run): some 80 MiB of mapped code (the",
    "   rasteriser's compiler library alone 56 MiB, the driver 8 MiB) and a heap of",
    "   some 190 MiB, most of it the driver's: its compiled shaders (some 24 MiB), the",
    "   textures with their mip levels (some 35 MiB, 7 MiB of them the fonts' glyph",
    "   atlases), the buffer objects of terrain, merged models and grass cells (some",
    "   25 MiB) and its per-frame stores; the game's own, the grass cells' vertices",
    "   (23 MiB) and the merged models' (13 MiB) that refill those buffers, and the",
    "   sound mixer's 9 MiB. The archive is read piece by piece, not held, and the",
    "   sounds are small. The rest is the heap's free blocks, scattered between live",
    "   ones and kept resident. The boot marks a stretch of the heap for huge pages",
    "   (its faults are a third of the boot's time), and a huge page stays resident",
    "   whole while any of it is in use; so a finished load gives the free pages back",
    "   (`malloc_trim`, once, not a frame's work) and takes that mark away, the heap",
    "   growing on in small pages: the README's run off-screen peaked at 355 MiB",
    "   before and 331 MiB after, with the same wall time. Giving the pages back every",
    "   32 frames held it to 285 MiB but halved the frame rate, so it is not done.",
    "19.-20. Line 13's frame full screen on the same screen of 1920 × 1080",
    "   (`BM_render_frame_full_screen`, no window manager: the window lays itself over the",
    "   screen): drawn at 1024 × 768 into a framebuffer object and handed at each swap",
    "   to the presenter, a thread with a context of its own on the window, which scales",
    "   it to 1440 × 1080 between black bands (the bands cleared, the picture blitted",
    "   with linear filtering) and hands the screen's 2,073,600 pixels to the X server,",
    "   while the next frame is drawn into a second picture (docs/graphics.md). Goal:",
    "   within 10 % of the window (line 13). Presented by the drawing thread itself at",
    "   its swap, the frame cost 1.14 times the window's: the scaling blit alone took",
    "   the rasteriser's threads some 1.6 ms a frame, and no cheaper form of it exists",
    "   on this rasteriser (a textured rectangle of one triangle or two, either channel",
    "   order, a window without a depth buffer cost the same; a nearest-pixel blit, which",
    "   doubles the picture's pixels unevenly, saved a third). On the presenter's own",
    "   threads that work runs beside the next frame's, and a frame's end waits only for",
    "   the frame before it to be shown; the window's frame hands its pixels to the X",
    "   server on the drawing thread, so full screen can come out the cheaper of the",
    "   two. The earlier tree has no such benchmark: its column stays empty.",
]
if errors:
    lines += ["", "## Not measured", ""] + [f"- {e}" for e in errors]
with open(page_path, "w") as f:
    f.write("\n".join(lines) + "\n")
sys.exit(1 if errors else 0)
EOF
[ -f "$out/performance.md" ] || { echo "figures: no page written" >&2; exit 1; }
mv "$out/performance.md" "$page"
echo "figures: wrote $page"
cat "$page"
exit "$status"
