#!/usr/bin/env bash
# Builds the Debian package of plinvard (build-package/plinvard_*.deb) and checks it: its
# file list, its dependencies, the service unit (systemd-analyze verify), and a run of the
# unpacked programs that answers a terminal. Exits non-zero on the first failed check.
#   bash scripts/package.sh          build and check
#   bash scripts/package.sh --check  check the package already built
# PLINVARD_PACKAGE_BUILD names another build folder (default build-package, Release); a
# folder configured already keeps its build type (cpack strips the programs anyway).
set -euo pipefail
cd "$(dirname "$0")/.."
bdir="${PLINVARD_PACKAGE_BUILD:-build-package}"

if [ "${1:-}" != "--check" ]; then
  bash scripts/install-deps.sh
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  if [ ! -f "$bdir/CMakeCache.txt" ]; then
    cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLINVARD_TESTS=OFF \
      -DPLINVARD_BENCH=OFF "${launcher[@]}" </dev/null
  else
    cmake -S . -B "$bdir" </dev/null >/dev/null
  fi
  flock /tmp/plinvard-build.lock cmake --build "$bdir" -j2 \
    --target plinvard brevindo plinvard-terminal </dev/null
  (cd "$bdir" && flock /tmp/plinvard-build.lock cpack -G DEB </dev/null)
fi

deb=$(ls -t "$bdir"/plinvard_*.deb | head -1)
fail() { echo "package check FAILED: $*" >&2; exit 1; }
echo "Checking $deb ($(du -k "$deb" | cut -f1) KiB)"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/plinvard ./usr/bin/brevindo ./usr/bin/plinvard-terminal \
  ./usr/lib/systemd/system/plinvard.service \
  ./usr/share/applications/plinvard.desktop ./usr/share/applications/brevindo.desktop \
  ./usr/share/applications/plinvard-terminal.desktop \
  ./usr/share/plinvard/Configuracao.ini ./usr/share/plinvard/produtos.txt; do
  grep -qx -- "$f" <<<"$files" || fail "$f is missing"
done
echo "  files: ok ($(grep -vc '/$' <<<"$files") files)"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6core6 libqt6gui6 libqt6network6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libc6 \
  fonts-liberation2; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
echo "  depends: ok ($depends)"

root=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
dpkg -x "$deb" "$root"

if command -v systemd-analyze >/dev/null; then
  # The unit as installed, its program taken from the unpacked root (not installed here).
  mkdir -p "$root/unit"
  sed "s|/usr/bin/plinvard|$root/usr/bin/plinvard|" "$root/usr/lib/systemd/system/plinvard.service" \
    >"$root/unit/plinvard.service"
  systemd-analyze verify "$root/unit/plinvard.service" || fail "systemd-analyze verify"
  echo "  unit: ok (systemd-analyze verify)"
else
  echo "  unit: not verified (no systemd-analyze)"
fi

# A first start as the service does it, in a folder of its own, on a free port instead of
# the terminals' port 1001.
state="$root/var/lib/plinvard"
mkdir -p "$state"
sed -e 's/^Porta=1001/Porta=0/' -e "s|/usr/share/plinvard/|$root/usr/share/plinvard/|" \
  "$root/usr/share/plinvard/Configuracao.ini" >"$state/Configuracao.ini"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/plinvard" --headless --no-timestamps --folder "$state" \
  >"$root/out.log" 2>&1 &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^Listening for terminals on port \([0-9]*\)$/\1/p' "$root/out.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the unpacked plinvard does not listen: $(cat "$root/out.log")"
code=$(head -1 "$root/usr/share/plinvard/produtos.txt" | cut -d';' -f1)
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf '%s\r' "$code" >&3
# The greeting (29 bytes) and the answer screen (1053 bytes).
got=$(timeout 10 head -c 1082 <&3 | wc -c) || true
exec 3<&-
[ "$got" -eq 1082 ] || fail "the terminal got $got bytes instead of greeting and answer"
[ -z "$(find "$root/usr" -newer "$deb" -type f)" ] || fail "files written outside --folder"
echo "  run: ok (a terminal on port $port got the answer to $code)"
echo "package check passed: $deb"
