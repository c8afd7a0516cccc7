#!/usr/bin/env bash
# Builds the fuzz tree with clang (every library instrumented for coverage, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs one fuzz target or all of
# them with libFuzzer, each on its seed corpus.
#
#   scripts/fuzz.sh [target] [seconds]
#
# target   a name of fuzz/targets/ (such as "unit_reader"), or "all" (the default)
# seconds  how long each target runs (default 60)
#
# Environment:
#   FERNWOLD_JOBS        targets run at once, and build jobs (default: the cores)
#   FUZZ_RUNS            run each target for at least this many executions instead of
#                        a time
#   FUZZ_TIMEOUT         seconds one input may take before it counts as a fault
#                        (default 2)
#   FUZZ_SLOW            seconds from which an input is reported as slow (default 1)
#   FUZZ_RSS_MB          the memory a target's process may hold, in MB (default 1024)
#   FUZZ_MALLOC_MB       the largest single allocation, in MB (default 256)
#   FUZZ_ARGS            further libFuzzer options, such as "-max_len=4096"
#   FERNWOLD_FUZZ_DIR    the build folder (default build/fuzz)
#
# No sound input comes near the limits: the slowest seed of any target takes well
# under a tenth of a second, and the largest room a sound input makes is the 64 MiB of
# a 4096 x 4096 texture. An input past them is a fault like a crash: a header that
# claims far more than its data holds, a loop that does not end.
#
# Inputs that find new paths go to build/fuzz/corpus/<target>/ (the seed corpus in
# fuzz/corpus/ is only read); a fault writes its input to
# build/fuzz/artifacts/<target>/ (crash-, leak-, timeout-, oom- or slow-unit- and its
# hash) and the run's log is build/fuzz/logs/<target>.log. A timeout or a slow input
# is first replayed once on its own, after the run, with the same limits: one that
# then runs under FUZZ_SLOW was slowed by the machine's load or the target's other
# jobs, is reported as load and dropped; the replays are written to the log, so that
# slow inputs reach it in every mode. Every input that counts is also put into the
# seed corpus fuzz/corpus/<target>/, which the tests replay (scripts/test.sh): a
# crash fails them until it is mended, and every later fuzz run starts by running it
# again under the limits. The fork mode of a single target with more than one job
# stops at timeouts and memory faults as a single process does. The exit status is
# non-zero when any target found a fault (slow inputs are reported, but are no fault
# by themselves; a timeout that does not come again on its own is none either).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target="${1:-all}"
seconds="${2:-60}"
jobs="${FERNWOLD_JOBS:-$(nproc)}"
build="${FERNWOLD_FUZZ_DIR:-$root/build/fuzz}"

timeout="${FUZZ_TIMEOUT:-2}"
slow="${FUZZ_SLOW:-1}"
rss_mb="${FUZZ_RSS_MB:-1024}"
malloc_mb="${FUZZ_MALLOC_MB:-256}"

for v in "seconds=$seconds" "FUZZ_TIMEOUT=$timeout" "FUZZ_SLOW=$slow" "FUZZ_RSS_MB=$rss_mb" "FUZZ_MALLOC_MB=$malloc_mb"; do
  case "${v#*=}" in
    '' | *[!0-9]*) echo "fuzz: ${v%%=*} must be a whole number, not '${v#*=}'" >&2; exit 2 ;;
  esac
done

targets=()
for f in "$root"/fuzz/targets/*.cpp; do
  name=$(basename "$f" .cpp)
  if [ "$target" = all ] || [ "$target" = "$name" ]; then
    targets+=("$name")
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no target '$target'; the targets are:" >&2
  for f in "$root"/fuzz/targets/*.cpp; do echo "  $(basename "$f" .cpp)" >&2; done
  exit 2
fi

"$root/scripts/setup.sh"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFERNWOLD_LIBFUZZER=ON -DFERNWOLD_TESTS=OFF -DFERNWOLD_BENCH=OFF >/dev/null
if [ "$target" = all ]; then
  cmake --build "$build" -j "$jobs" --target fuzz_all
else
  cmake --build "$build" -j "$jobs" --target "fuzz_$target"
fi

# intercept_tls_get_addr=0: as in scripts/test.sh (the leak check's guess at dynamic TLS).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target; its output goes to its log.
run_one() {
  local name=$1 workers=$2
  local work="$build/corpus/$name" art="$build/artifacts/$name/" log="$build/logs/$name.log"
  mkdir -p "$work" "$art" "$build/logs"
  # What the artifacts folder held before: only what this run adds is reported.
  ls "$art" >"$build/logs/$name.before"
  local args=(-artifact_prefix="$art" -print_final_stats=1
    -timeout="$timeout" -report_slow_units="$slow" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb")
  if [ -n "${FUZZ_RUNS:-}" ]; then
    args+=(-runs="$FUZZ_RUNS")
  else
    args+=(-max_total_time="$seconds")
  fi
  if [ -f "$root/fuzz/targets/$name.dict" ]; then
    args+=(-dict="$root/fuzz/targets/$name.dict")
  fi
  if [ "$workers" -gt 1 ]; then
    # Fork mode goes on past timeouts and memory faults unless told otherwise.
    args+=(-fork="$workers" -ignore_timeouts=0 -ignore_ooms=0 -ignore_crashes=0)
  fi
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$name" "${args[@]}" ${FUZZ_ARGS:-} "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1
}

# The inputs this run of the target added to its artifacts, one a line.
found() {
  local name=$1
  ls "$build/artifacts/$name/" | grep -vxF -f "$build/logs/$name.before" || true
}

# Replays an input of the target once on its own: one process with the run's limits,
# nothing else of the fuzz run beside it. Its output goes to the target's log; prints
# "fault" when it fails on its own too (a timeout again, a crash), else the
# milliseconds it took.
replay() {
  local name=$1 input=$2 log=$3
  local scratch="$build/replay/$name/" out code=0
  rm -rf "$scratch"
  mkdir -p "$scratch"
  out=$("$build/fuzz/fuzz_$name" -artifact_prefix="$scratch" -timeout="$timeout" -rss_limit_mb="$rss_mb" \
    -malloc_limit_mb="$malloc_mb" "$input" 2>&1) || code=$?
  rm -rf "$scratch"
  printf '\n==== fuzz.sh: %s replayed on its own (exit code %s)\n%s\n' "$input" "$code" "$out" >>"$log"
  if [ "$code" -ne 0 ]; then
    echo fault
  else
    grep -oE 'Executed .* in [0-9]+ ms' <<<"$out" | grep -oE '[0-9]+ ms$' | grep -oE '^[0-9]+' || echo fault
  fi
}

# One line per target: its executions, its coverage and whether it found a fault,
# then a line for each input it found. A timeout or a slow input counts only once it
# was replayed on its own (the replays go to the target's log, in every mode: fork
# mode keeps no log of its workers): one that then runs under the slow mark was slowed
# by the machine's load (a busy machine, the target's other jobs) and is said,
# dropped, and no fault; one over it is a slow input; a timeout that times out again
# is a fault. A run stopped by timeouts none of which timed out again found no fault.
# What counts is kept in the seed corpus. Returns 1 when a fault stands.
report() {
  local name=$1 status=$2
  local log="$build/logs/$name.log" runs cov input ms what detail
  local lines=() timeouts=0 timeouts_again=0 slowest=''
  # "#N" lines count executions so far (in fork mode, of all workers together).
  runs=$(grep -oE '^#[0-9]+|Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' | sort -n | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | awk '{print $2}' || true)
  for input in $(found "$name"); do
    what=found detail=''
    case "$input" in
      timeout-* | slow-unit-*)
        ms=$(replay "$name" "$build/artifacts/$name/$input" "$log")
        case "$input" in timeout-*) timeouts=$((timeouts + 1)) ;; esac
        if [ "$ms" = fault ]; then
          detail=' (a fault on its own too)'
          case "$input" in timeout-*) timeouts_again=$((timeouts_again + 1)) ;; esac
        elif [ "$ms" -lt $((slow * 1000)) ]; then
          rm -f "$build/artifacts/$name/$input"
          lines+=("$(printf 'fuzz: %-16s load   %s runs in %s ms on its own: not kept' "$name" "$input" "$ms")")
          continue
        else
          what=slow detail=" ($ms ms on its own)"
          if [ -z "$slowest" ] || [ "$ms" -gt "$slowest" ]; then slowest=$ms; fi
        fi
        ;;
    esac
    mkdir -p "$root/fuzz/corpus/$name"
    cp "$build/artifacts/$name/$input" "$root/fuzz/corpus/$name/$input"
    lines+=("$(printf 'fuzz: %-16s %-6s %s%s, kept as fuzz/corpus/%s/%s' "$name" "$what" "$input" "$detail" "$name" "$input")")
  done
  local note=''
  if [ "$status" -ne 0 ] && [ "$timeouts" -gt 0 ] && [ "$timeouts_again" -eq 0 ] &&
    grep -q 'ERROR: libFuzzer: timeout' "$log"; then
    status=0
    note=', stopped early by a timeout that did not come again on its own'
  fi
  if [ "$status" -eq 0 ]; then
    printf 'fuzz: %-16s ok     %10s executions, coverage %s%s%s\n' "$name" "${runs:-0}" "${cov:-?}" \
      "${slowest:+, slowest input ${slowest} ms}" "$note"
  else
    what=fault
    grep -q 'ERROR: libFuzzer: timeout' "$log" && what="timeout (over $timeout s)"
    grep -qE 'ERROR: libFuzzer: (out-of-memory|malloc limit)' "$log" && what="memory (over $rss_mb MB, or one allocation over $malloc_mb MB)"
    printf 'fuzz: %-16s FAULT  %s: see %s\n' "$name" "$what" "$log"
  fi
  [ ${#lines[@]} -eq 0 ] || printf '%s\n' "${lines[@]}"
  [ "$status" -eq 0 ]
}

failed=0
if [ ${#targets[@]} -eq 1 ]; then
  echo "fuzz: running ${targets[0]} for ${FUZZ_RUNS:-$seconds s} ${FUZZ_RUNS:+executions}"
  status=0
  run_one "${targets[0]}" "$jobs" || status=$?
  report "${targets[0]}" "$status" || failed=1
else
  echo "fuzz: running ${#targets[@]} targets, $jobs at a time"
  for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    rm -f "$build/logs/$name.status"
    (status=0; run_one "$name" 1 || status=$?; echo "$status" >"$build/logs/$name.status") &
  done
  wait
  for name in "${targets[@]}"; do
    status=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
    report "$name" "$status" || failed=1
  done
fi
exit $failed
