#!/usr/bin/env bash
# The web search against a hostile web server (bench/web_server.py --hostile MODE): a
# headless plinvard (Tipo=2, TempoLimite 8) on free ports, TERMINALS terminals of
# load_client asking codes that get their page (20 ms), and for every mode but "cookies"
# one more terminal (bench/flood_terminal.py --code 999) asking the code that the server
# answers with endless headers, a 1 GB body, an endless body or endless chunks. Mode
# "flood": a well-behaved web server, and the one more terminal floods CR codes without
# reading. Prints the other terminals' rate, p50 and p99, the server's peak resident memory
# and its CPU.
#
#   nice -n 19 bash bench/web_hostile.sh [BUILD_DIR] [MODE...]
#
# Modes (all by default): endless-headers big-body endless-body endless-chunked cookies
# flood.
# Environment: SECONDS_MEASURED (20, after load_client's 3 s warm-up), TERMINALS (31).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=start_plinvard.sh
source "$here/start_plinvard.sh"
build=$(build_folder "${1:-$here/../build}" plinvard load_client)
shift || true
modes=("$@")
((${#modes[@]})) || modes=(endless-headers big-body endless-body endless-chunked cookies flood)
measured=${SECONDS_MEASURED:-20}
terminals=${TERMINALS:-31}
hz=$(getconf CLK_TCK)

work=$(mktemp -d /tmp/plinvard-webhostile.XXXXXX)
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

seq 7891000100001 7891000100100 >"$work/codes.txt"
summary=()
for mode in "${modes[@]}"; do
    dir=$work/$mode
    mkdir -p "$dir"
    cp "$build/bin/plinvard" "$dir/"
    hostile_option=(--hostile "$mode")
    [[ $mode != flood ]] || hostile_option=()
    start_web_server "$mode" "$dir" 20 "${hostile_option[@]}"
    port=$(free_port)
    printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=2\r\nURL=http://127.0.0.1:%s/\r\nArquivo=consulta.php\r\nRecurso=?codigo=\r\nTempoLimite=8\r\n[Registro]\r\nAtivo=0\r\n' \
        "$port" "$webport" >"$dir/Configuracao.ini"
    start_plinvard "$mode" "$dir" "$port"
    echo "== $mode: $terminals terminals on plinvard port $port, web port $webport"
    hostile=
    if [[ $mode == flood ]]; then
        python3 "$here/flood_terminal.py" --port "$port" --seconds $((measured + 3)) \
            >"$dir/hostile.txt" 2>&1 &
        hostile=$!
    elif [[ $mode != cookies ]]; then
        python3 "$here/flood_terminal.py" --port "$port" --code 999 --seconds $((measured + 3)) \
            >"$dir/hostile.txt" 2>&1 &
        hostile=$!
    fi
    a=$(cpu_ticks "$server")
    t0=$(date +%s.%N)
    rc=0
    "$build/bin/load_client" --codes "$work/codes.txt" --terminals "$terminals" \
        --seconds "$measured" --port "$port" --pid "$server" >"$dir/load.txt" || rc=$?
    b=$(cpu_ticks "$server")
    t1=$(date +%s.%N)
    [[ -z $hostile ]] || { wait "$hostile" || true; sed 's/^/   /' "$dir/hostile.txt"; }
    sed 's/^/   /' "$dir/load.txt"
    [[ $rc -eq 0 ]] || echo "   load_client exited with $rc"
    peak=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$server/status")
    cpu=$(awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
        'BEGIN { printf "%.0f", 100 * (b - a) / hz / (t1 - t0) }')
    echo "   server peak resident memory $peak MB, CPU $cpu % of one core"
    summary+=("$(awk -v n="$mode" -v peak="$peak" -v cpu="$cpu" '
        /^answered/ { rate = $3; sub(/\(/, "", rate) }
        /^latency/ { p50 = $3; p99 = $6; sub(/,/, "", p99) }
        END { printf "%-16s %10s %10s %10s %8s %6s", n, rate, p50, p99, peak, cpu }' "$dir/load.txt")")
    kill "$server" "$web" 2>/dev/null || true
    wait "$server" "$web" 2>/dev/null || true
done

echo
echo "$terminals terminals, $measured s measured each, $(nproc) cores"
printf '%-16s %10s %10s %10s %8s %6s\n' mode answered/s "p50 ms" "p99 ms" "peak MB" "CPU %"
printf '%s\n' "${summary[@]}"
