#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (g++, build-asan/)
# and runs every test. Undefined behaviour stops the program like a memory error does; a
# leak fails the test unless scripts/lsan.supp names it (leaks of the libraries under Qt
# only, never of our code).
# Builds and test runs take the shared build lock when PLINVARD_BUILD_LOCK names a file
# (default /tmp/plinvard-build.lock). Prints the build and test times.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh sanitize

lock=${PLINVARD_BUILD_LOCK:-/tmp/plinvard-build.lock}
locked() { if [ -n "$lock" ]; then flock "$lock" "$@"; else "$@"; fi; }

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# The test programs run while building too (the test list is read from them), so the
# options hold for the build as well.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen

# Warnings are the normal build's concern (scripts/test.sh builds with -Werror); the
# sanitizers' instrumentation gives g++ false positives of its own.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DPLINVARD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$flags" </dev/null >/dev/null

# Each step is timed inside the lock, so the figures leave out the wait for it.
timed() {
  local name=$1
  shift
  local start rc=0
  start=$(date +%s)
  "$@" </dev/null || rc=$?
  echo "sanitize.sh: $name $(($(date +%s) - start)) s"
  return $rc
}
export -f timed
locked bash -c 'timed build cmake --build build-asan -j2'
locked bash -c 'timed tests ctest --test-dir build-asan -j2 --output-on-failure'
