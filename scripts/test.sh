#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test. Installs missing packages first (as root). The sweeps over the content
# (every round's animals, the animal camera over every round, every round played, every
# map's edges and waters and its sky under every preset) run
# from a second, optimised tree with UndefinedBehaviorSanitizer alone, where they cost a
# fraction of their time under AddressSanitizer; the code they drive is checked by
# AddressSanitizer in the other tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

# ccache keys on paths relative to the source root, so a fresh clone in another
# folder reuses what earlier builds compiled.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros

jobs=(${FERNWOLD_JOBS:+-j "$FERNWOLD_JOBS"})
build="${FERNWOLD_BUILD_DIR:-$root/build/test}"
sweep="${FERNWOLD_SWEEP_DIR:-$build-sweep}"
started=$SECONDS
phase() { echo "test.sh: $1 after $((SECONDS - started)) s"; }

# Assertions stay on (no NDEBUG): the sweeps check what the other tests check.
cmake -S "$root" -B "$sweep" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g1" -DCMAKE_C_FLAGS_DEBUG="-O2 -g1" \
  -DFERNWOLD_SANITIZE=ON -DFERNWOLD_SANITIZERS=undefined -DFERNWOLD_BENCH=OFF >/dev/null
cmake --build "$sweep" "${jobs[@]}" --target game_tests inpdev snddev
phase "the sweeps' tree built"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DFERNWOLD_SANITIZE=ON -DFERNWOLD_SWEEP_TREE="$sweep" >/dev/null
cmake --build "$build" "${jobs[@]}"
phase "the test tree built"

# The runtime's own record of dynamic TLS blocks guesses a block's size from the 16
# bytes before it when the block starts 16 bytes past a page: with the C library's
# blocks from the checked malloc those are a chunk header, and the leak check at the
# exit then reads a range that is not there (a crash in its tracer). The blocks are
# heap chunks the thread's vector reaches, so the check finds what they hold without
# the record.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0"
# What the OpenGL driver keeps to the end of the process is no leak of ours. Programs
# that tests run as a user who owns nothing read the list too, so it lies where every
# user reaches it: the checkout may lie where only its owner passes (root's home).
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
chmod 0755 "$shared"
install -m 0644 "$root/scripts/lsan_driver.supp" "$shared/"
export LSAN_OPTIONS="suppressions=$shared/lsan_driver.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Several test programs draw at once (ctest -j): each software rasteriser keeps to two
# threads rather than one for every core.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
# The project's machines draw off-screen with EGL on Mesa: the tests that read drawn
# pixels fail rather than skip when no OpenGL comes up, so a run cannot pass by
# drawing nothing. A machine without EGL sets FERNWOLD_REQUIRE_GL=0.
export FERNWOLD_REQUIRE_GL="${FERNWOLD_REQUIRE_GL:-1}"
status=0
ctest --test-dir "$build" --output-on-failure -j"${FERNWOLD_JOBS:-$(nproc)}" || status=$?
phase "the tests ran"
exit "$status"
