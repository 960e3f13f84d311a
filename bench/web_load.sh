#!/usr/bin/env bash
# Web search under load: starts bench/web_server.py and a headless plinvard (in a fresh
# folder under /tmp, web search Tipo=2 pointed at that server) on free loopback ports,
# drives it with load_client, stops everything and prints the figures.
#
#   bash bench/web_load.sh [BUILD_DIR]      (default: build; needs plinvard and load_client)
#
# Cases: "instant" = 1 terminal, server answers at once (p50 is the answer time of one
# web search); "delay20" = 32 terminals, threaded server sleeping 20 ms per request.
# Every load_client run holds /tmp/plinvard-build.lock and lasts WARMUP (3 s, fixed in
# load_client) + SECONDS. Environment: SECONDS_MEASURED (default 7), TERMINALS (default 32).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=start_plinvard.sh
source "$here/start_plinvard.sh"
build=$(build_folder "${1:-$here/../build}" plinvard load_client)
measured=${SECONDS_MEASURED:-7}
terminals=${TERMINALS:-32}
lock=/tmp/plinvard-build.lock
hz=$(getconf CLK_TCK)

work=$(mktemp -d /tmp/plinvard-webload.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

seq 7891000100001 7891000100100 >"$work/codes.txt"

# run_case NAME DELAY_MS TERMINALS
run_case() {
    local name=$1 delay=$2 count=$3
    local dir=$work/$name
    mkdir -p "$dir"
    cp "$build/bin/plinvard" "$dir/"

    python3 "$here/web_server.py" --port 0 --delay-ms "$delay" --stats "$dir/stats.txt" \
        >"$dir/web.port" 2>"$dir/web.err" &
    local web=$!
    pids+=("$web")
    local webport=
    for _ in $(seq 50); do
        webport=$(head -n1 "$dir/web.port" 2>/dev/null || true)
        [[ -n $webport ]] && break
        sleep 0.1
    done
    [[ -n $webport ]] || { echo "$name: web server did not start" >&2; cat "$dir/web.err" >&2; exit 1; }

    local port
    port=$(free_port)
    cat >"$dir/Configuracao.ini" <<EOF
[Programa]
Porta=$port
[Sistema_Pesquisa]
Tipo=2
URL=http://127.0.0.1:$webport/
Arquivo=consulta.php
Recurso=codigo
EOF
    # The search really goes to the web server and finds the product.
    local answer
    answer=$("$dir/plinvard" --lookup 7891000100001 2>&1 | tail -n1)
    echo "== $name: plinvard --lookup 7891000100001 -> $answer"
    [[ $answer == "7891000100001;PRODUTO 7891000100001;1990;OFERTA;"* ]] ||
        { echo "$name: unexpected lookup answer" >&2; exit 1; }

    local server
    start_plinvard "$name" "$dir" "$port"

    echo "== $name: $count terminal(s), web server delay ${delay} ms, plinvard port $port, web port $webport"
    echo "   flock $lock $build/bin/load_client --codes codes.txt --terminals $count --seconds $measured --port $port --pid $server"
    # The lock is taken on a descriptor so that the CPU sampler starts with load_client
    # (which measures from 3 s on), not while waiting for the lock.
    local rc=0
    exec 9>>"$lock"
    flock 9
    (
        sleep 3
        a=$(cpu_ticks "$server"); b=$(cpu_ticks "$web"); t0=$(date +%s.%N)
        sleep "$measured"
        c=$(cpu_ticks "$server"); d=$(cpu_ticks "$web"); t1=$(date +%s.%N)
        echo "$t0 $t1 $((c - a)) $((d - b))" >"$dir/cpu.txt"
    ) 9>&- &
    local sampler=$!
    "$build/bin/load_client" --codes "$work/codes.txt" --terminals "$count" \
        --seconds "$measured" --port "$port" --pid "$server" 9>&- | sed 's/^/   /' || rc=$?
    wait "$sampler" || true
    flock -u 9
    exec 9>&-
    sleep 1.1 # let the stats thread write the last second

    python3 - "$dir/stats.txt" "$dir/cpu.txt" "$hz" <<'EOF'
import statistics, sys
stats, cpu, hz = sys.argv[1], sys.argv[2], float(sys.argv[3])
t0, t1, plinvard, web = (float(x) for x in open(cpu).read().split())
span = t1 - t0
rates = [int(n) for t, n in (l.split() for l in open(stats)) if t0 + 1 <= int(t) <= t1]
if rates:
    print("   web server's own rate: median %d, min %d, max %d requests/s over %d s"
          % (statistics.median(rates), min(rates), max(rates), len(rates)))
print("   CPU over the measured window: plinvard %.0f%%, web server %.0f%% (of one core)"
      % (100 * plinvard / hz / span, 100 * web / hz / span))
EOF
    if grep -qi "fail" "$dir/plinvard.log"; then
        echo "   plinvard log mentions failures:"; grep -i "fail" "$dir/plinvard.log" | head -3 | sed 's/^/     /'
    fi
    [[ $rc -eq 0 ]] || echo "   load_client exited with $rc (corrupted answers or lost connections)"

    kill "$server" "$web" 2>/dev/null || true
    wait "$server" "$web" 2>/dev/null || true
}

run_case instant 0 1
run_case delay20 20 "$terminals"
