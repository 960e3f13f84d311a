#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test,
# then runs them all again built with the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Every C++ source matches the root .clang-format.
bash scripts/check-format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLINVARD_WERROR=ON </dev/null
cmake --build build -j2 </dev/null
ctest --test-dir build --output-on-failure -j2 </dev/null
# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
bash scripts/sanitize.sh
