#!/usr/bin/env bash
# Builds the Debian package of plinvard (build-package/plinvard_*.deb) and checks it: its
# file list and dependencies, lintian, the service unit (systemd-analyze verify and
# security), a run of the unpacked programs that answers a terminal, and, as root where
# systemd-nspawn can boot a container, the package installed, started, reloaded, killed,
# disabled, reinstalled and purged under a real systemd in a throwaway root (an overlay of
# this machine's root on a tmpfs). Exits non-zero on the first failed check.
#   bash scripts/package.sh          build and check
#   bash scripts/package.sh --check  check the package already built
# PLINVARD_PACKAGE_BUILD names another build folder (default build-package, Release);
# PLINVARD_PACKAGE_CONTAINER=0 leaves the container out.
set -euo pipefail
cd "$(dirname "$0")/.."
bdir="${PLINVARD_PACKAGE_BUILD:-build-package}"
lock=/tmp/plinvard-build.lock

# Runs a command under the build lock, saying so when another build holds it.
locked() {
  exec 9>"$lock"
  if ! flock -n 9; then
    echo "Waiting for the build lock $lock (another build is running)..."
    flock 9
  fi
  "$@"
  local status=$?
  flock -u 9
  return $status
}

if [ "${1:-}" != "--check" ]; then
  bash scripts/install-deps.sh
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  # Debian's hardening flags (stack protector, fortified functions, read-only relocations
  # bound at start, position-independent executables).
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  flags=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
  if [ ! -f "$bdir/CMakeCache.txt" ]; then
    cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLINVARD_TESTS=OFF \
      -DPLINVARD_BENCH=OFF "${launcher[@]}" "${flags[@]}" </dev/null
  else
    cmake -S . -B "$bdir" "${flags[@]}" </dev/null >/dev/null
  fi
  locked cmake --build "$bdir" -j2 </dev/null
  (cd "$bdir" && locked cpack -G DEB </dev/null)
fi

deb=$(ls -t "$bdir"/plinvard_*.deb | head -1)
fail() { echo "package check FAILED: $*" >&2; exit 1; }
echo "Checking $deb ($(du -k "$deb" | cut -f1) KiB)"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/plinvard ./usr/bin/brevindo ./usr/bin/plinvard-terminal \
  ./usr/lib/systemd/system/plinvard.service \
  ./usr/share/applications/plinvard.desktop ./usr/share/applications/brevindo.desktop \
  ./usr/share/applications/plinvard-terminal.desktop \
  ./usr/share/man/man1/plinvard.1.gz ./usr/share/man/man1/brevindo.1.gz \
  ./usr/share/man/man1/plinvard-terminal.1.gz \
  ./usr/share/doc/plinvard/copyright ./usr/share/doc/plinvard/changelog.gz \
  ./usr/share/doc/plinvard/settings.md ./usr/share/brevindo/Produtos.txt \
  ./usr/share/plinvard/Configuracao.ini ./usr/share/plinvard/produtos.txt; do
  grep -qx -- "$f" <<<"$files" || fail "$f is missing"
done
echo "  files: ok ($(grep -vc '/$' <<<"$files") files)"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6core6 libqt6gui6 libqt6network6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libc6 \
  libsystemd0 fonts-liberation2; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
echo "  depends: ok ($depends)"
echo "  suggests: $(dpkg-deb -f "$deb" Suggests)"

if command -v lintian >/dev/null; then
  # Every tag that lintian still reports is explained in packaging/lintian-overrides,
  # which the package carries; anything else fails.
  report=$(lintian --fail-on none --tag-display-limit 0 "$deb" 2>&1 |
    grep -v 'running with root privileges is not recommended' || true)
  echo "  lintian: ${report:-no errors, no warnings}" | sed '2,$s/^/    /'
  grep -qE '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"
else
  echo "  lintian: not run (not installed)"
fi

root=$(mktemp -d)
pid=""
container=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  if [ -n "$container" ]; then
    umount "$container/root" 2>/dev/null || true
    umount "$container" 2>/dev/null || true
    rmdir "$container" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
dpkg -x "$deb" "$root"

if command -v systemd-analyze >/dev/null; then
  # The unit as installed, its program taken from the unpacked root (not installed here).
  mkdir -p "$root/unit"
  sed "s|/usr/bin/plinvard|$root/usr/bin/plinvard|" "$root/usr/lib/systemd/system/plinvard.service" \
    >"$root/unit/plinvard.service"
  systemd-analyze verify --man=no "$root/unit/plinvard.service" || fail "systemd-analyze verify"
  exposure=$(systemd-analyze security --offline=true "$root/unit/plinvard.service" |
    sed -n 's/.*Overall exposure level for plinvard.service: //p')
  echo "  unit: ok (systemd-analyze verify; security: exposure $exposure)"
else
  echo "  unit: not verified (no systemd-analyze)"
fi

# A first start as the service does it, in a folder of its own, on a free port instead of
# the terminals' port 1001: a port below the system's range for outgoing connections,
# chosen at random and chosen again when another program holds it (exit code 75).
state="$root/var/lib/plinvard"
mkdir -p "$state"
port=""
for _ in $(seq 20); do
  try=$((20000 + RANDOM % 12000))
  sed -e "s/^Porta=1001/Porta=$try/" -e "s|/usr/share/plinvard/|$root/usr/share/plinvard/|" \
    "$root/usr/share/plinvard/Configuracao.ini" >"$state/Configuracao.ini"
  QT_QPA_PLATFORM=offscreen "$root/usr/bin/plinvard" --headless --no-timestamps --folder "$state" \
    >"$root/out.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's/^Listening for terminals on port \([0-9]*\)$/\1/p' "$root/out.log")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null && fail "the unpacked plinvard does not listen: $(cat "$root/out.log")"
  status=0
  wait "$pid" 2>/dev/null || status=$?
  pid=""
  [ "$status" -eq 75 ] || break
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
kill "$pid" && wait "$pid" 2>/dev/null || true
pid=""

if [ "${PLINVARD_PACKAGE_CONTAINER:-1}" = 0 ]; then
  echo "  container: left out (PLINVARD_PACKAGE_CONTAINER=0)"
elif [ "$(id -u)" -ne 0 ] || ! command -v systemd-nspawn >/dev/null; then
  echo "  container: not run (needs root and systemd-nspawn, package systemd-container)"
else
  # A throwaway root: this machine's root read-only under an overlay whose changes live in
  # a tmpfs, booted with its own systemd. The checks run as a unit of that systemd, which
  # writes its report into the overlay and powers the container off.
  container=$(mktemp -d /tmp/plinvard-container.XXXXXX)
  mount -t tmpfs -o size=1g,mode=0700 tmpfs "$container"
  mkdir "$container/upper" "$container/work" "$container/root"
  mount -t overlay overlay \
    -o "lowerdir=/,upperdir=$container/upper,workdir=$container/work" "$container/root"
  croot="$container/root"
  # A machine id of its own, so that its journal is not taken for this machine's.
  : >"$croot/etc/machine-id"
  # Whatever a previous install on this machine left is not part of the test.
  rm -rf "$croot/var/lib/private/plinvard" "$croot/var/lib/plinvard" \
    "$croot/etc/systemd/system/multi-user.target.wants/plinvard.service" \
    "$croot"/var/lib/systemd/deb-systemd-helper-*/plinvard.service* 2>/dev/null || true
  # A machine image's policy that forbids starting services from packages is not ours.
  rm -f "$croot/usr/sbin/policy-rc.d"
  cp "$deb" "$croot/root/plinvard.deb"
  cp scripts/package-container-checks.sh "$croot/root/checks.sh"
  cat >"$croot/etc/systemd/system/plinvard-package-checks.service" <<'UNIT'
[Unit]
Description=plinvard package checks
After=multi-user.target
[Service]
Type=oneshot
StandardOutput=file:/root/checks.log
StandardError=inherit
ExecStart=/bin/bash /root/checks.sh
ExecStopPost=/bin/systemctl --no-block poweroff
UNIT
  ln -sf /etc/systemd/system/plinvard-package-checks.service \
    "$croot/etc/systemd/system/multi-user.target.wants/plinvard-package-checks.service"
  echo "  container: booting (install, start, reload, kill, disable, reinstall, purge)..."
  timeout 300 systemd-nspawn -q -D "$croot" --register=no --keep-unit --link-journal=no \
    --boot --machine=plinvard-checks >"$container/boot.log" 2>&1 </dev/null || true
  [ -f "$croot/root/checks.log" ] || fail "the container ran no checks: $(tail -20 "$container/boot.log")"
  sed 's/^/    /' "$croot/root/checks.log"
  grep -q '^ALL CONTAINER CHECKS PASSED$' "$croot/root/checks.log" || fail "container checks"
  echo "  container: ok"
fi
echo "package check passed: $deb"
