#!/usr/bin/env bash
# Builds what is missing of the libFuzzer targets (clang, build-fuzz/) and runs one or all:
#   bash scripts/fuzz.sh TARGET SECONDS     e.g. bash scripts/fuzz.sh screen_fields 600
#   bash scripts/fuzz.sh all SECONDS        each target in turn, SECONDS each
#   bash scripts/fuzz.sh list               the target names
# A finding (crash, failed check, sanitizer report, leak, time-out) is saved under
# fuzz/findings/TARGET/ and makes the script exit non-zero. The corpus grows in
# build-fuzz/corpus/TARGET/, seeded from fuzz/corpus/TARGET/; fuzz/dict/TARGET.dict
# holds the words of the format.
# Builds take the shared build lock when PLINVARD_BUILD_LOCK names a file (default
# /tmp/plinvard-build.lock); the runs take no lock.
set -euo pipefail
cd "$(dirname "$0")/.."

# Largest input of each target: a few times the largest file or string it meets.
declare -A max_len=(
  [screen_fields]=2048
  [profile_file]=2048
  [answer_format]=512
  [code_entry]=256
  [product_table]=4096
  [screen_cfg]=2048
  [background_bmp]=32768
  [relay_reply]=512
  [web_page]=4096
  [language_file]=4096
)
targets=(screen_fields profile_file answer_format code_entry product_table screen_cfg
  background_bmp relay_reply web_page language_file)

usage() {
  echo "usage: bash scripts/fuzz.sh TARGET|all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
}

if [ "${1:-}" = list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
[ $# -eq 2 ] || usage
[[ "$2" =~ ^[0-9]+$ ]] || usage
if [ "$1" = all ]; then
  chosen=("${targets[@]}")
else
  [ -n "${max_len[$1]:-}" ] || usage
  chosen=("$1")
fi
seconds=$2

bash scripts/install-deps.sh fuzz

lock=${PLINVARD_BUILD_LOCK:-/tmp/plinvard-build.lock}
locked() { if [ -n "$lock" ]; then flock "$lock" "$@"; else "$@"; fi; }

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLINVARD_FUZZ=ON -DPLINVARD_WERROR=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache </dev/null
fi
# Warnings are checked by the g++ build of scripts/test.sh; clang warns of other things.
# Nothing to build needs no lock (a target can run while other targets are being built).
if ! cmake --build build-fuzz --target "${chosen[@]/#/fuzz_}" -- -n </dev/null 2>/dev/null |
  grep -q "no work to do"; then
  locked cmake --build build-fuzz -j2 --target "${chosen[@]/#/fuzz_}" </dev/null
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
status=0
for target in "${chosen[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  dict=()
  if [ -f "fuzz/dict/$target.dict" ]; then dict=(-dict="fuzz/dict/$target.dict"); fi
  echo "== fuzz_$target for ${seconds}s"
  if ! build-fuzz/bin/fuzz_"$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" </dev/null; then
    echo "fuzz_$target: finding saved in $findings/" >&2
    status=1
  fi
done
exit $status
