#!/usr/bin/env bash
# Installs every Debian package that building, running and testing plinvard needs.
# Idempotent: installs only what is missing; never asks anything.
# Extra sets for the checks that need more: "fuzz" (clang with libFuzzer and the
# sanitizer runtimes, llvm-symbolizer, ccache), "sanitize" (ccache, llvm-symbolizer; g++
# brings the sanitizer runtimes).
#   bash scripts/install-deps.sh [fuzz] [sanitize]
set -euo pipefail

packages=(
  g++ make cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth
  qt6-translations-l10n
  clang-format
  hyperfine
  dpkg-dev file systemd libsystemd-dev
  lintian systemd-container
  libqt6sql6-sqlite libqt6sql6-psql postgresql libsqlite3-dev libpq-dev
  qt6-httpserver-dev qt6-websockets-dev
  chromium chromium-driver python3-selenium python3-prometheus-client
)
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang libclang-rt-14-dev llvm ccache) ;;
    sanitize) packages+=(llvm ccache) ;;
    *) echo "install-deps.sh: unknown set: $extra" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
