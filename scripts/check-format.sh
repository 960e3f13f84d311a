#!/usr/bin/env bash
# Fails when a C++ source of the project differs from the root .clang-format.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some files differ from .clang-format: run bash scripts/check-format.sh --fix" >&2
  exit 1
fi
