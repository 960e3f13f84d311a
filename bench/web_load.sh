#!/usr/bin/env bash
# Web search under load, and what a web answer costs: for each case bench/web_server.py and
# a headless plinvard (run from BUILD_DIR/bin with a fresh --folder under /tmp, web search
# Tipo=2 pointed at that server) on free loopback ports, driven by load_client; then, against
# the same web server, the reference (http_reference: a plain HTTP client over as many
# keep-alive connections as there are terminals, sending the same requests). The two take
# turns ROUNDS times; the table at the end gives each figure's median.
#
#   bash bench/web_load.sh [BUILD_DIR]   (default: build; needs plinvard, load_client and
#                                          http_reference)
#
# Cases: "instant1" = 1 terminal, server answers at once (p50 is the answer time of one web
# search; no reference); "instant" = TERMINALS terminals, server answers at once (the CPU
# per answer); "delay20" = TERMINALS terminals, every request waits 20 ms in the server.
# CPU is the process's user + system time (all threads) over load_client's measured window,
# per answer; the reference measures its own the same way. Every measured run holds
# /tmp/plinvard-build.lock and lasts WARMUP (3 s, fixed) + SECONDS_MEASURED.
# Environment: SECONDS_MEASURED (7), TERMINALS (32), ROUNDS (3), CASES ("instant1 instant
# delay20"), FLOOD=1 (load_client --flood 1: one more terminal floods CR codes and never
# reads; the figures are the other terminals'), PERF=DIR (perf record -g of plinvard in the
# first round of each case, to DIR/CASE.perf.data).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=start_plinvard.sh
source "$here/start_plinvard.sh"
build=$(build_folder "${1:-$here/../build}" plinvard load_client http_reference)
measured=${SECONDS_MEASURED:-7}
terminals=${TERMINALS:-32}
rounds=${ROUNDS:-3}
read -r -a cases <<<"${CASES:-instant1 instant delay20}"
flood=${FLOOD:-0}
perf_dir=${PERF:-}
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

seq 7891000100001 7891000100100 >"$work/codes.txt"
results=$work/results.txt # CASE WHO ANSWERS_PER_S US_PER_ANSWER P50 P99 PEAK_MB

# measured CMD...: runs CMD under the lock, with a sampler of the CPU of $server (plinvard
# runs) from 3 s on for $measured s, written to $sample as "SPAN TICKS FROM TO"; with $perf_out set,
# perf records $server over the same seconds.
measured() {
    exec 9>>"$lock"
    flock 9
    local rc=0
    if [[ -n ${server:-} ]]; then
        (
            sleep 3
            if [[ -n ${perf_out:-} ]]; then
                perf record -g -q -o "$perf_out" -p "$server" -- sleep "$measured" >/dev/null 2>&1 &
            fi
            a=$(cpu_ticks "$server"); t0=$(date +%s.%N)
            sleep "$measured"
            b=$(cpu_ticks "$server"); t1=$(date +%s.%N)
            awk -v t0="$t0" -v t1="$t1" -v ticks=$((b - a)) 'BEGIN { print t1 - t0, ticks, t0, t1 }' >"$sample"
            wait
        ) 9>&- &
        local sampler=$!
    fi
    "$@" 9>&- || rc=$?
    [[ -z ${server:-} ]] || wait "$sampler" || true
    flock -u 9
    exec 9>&-
    return $rc
}

# run_plinvard CASE DIR TERMINALS ROUND
run_plinvard() {
    local name=$1 dir=$2 count=$3 round=$4
    local run=$dir/round$round
    mkdir -p "$run"
    local port tries=0
    settings() {
        port=$(free_port)
        printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=2\r\nURL=http://127.0.0.1:%s/\r\nArquivo=consulta.php\r\nRecurso=codigo\r\n' \
            "$port" "$webport" >"$run/Configuracao.ini"
    }
    settings
    if ((round == 1)); then
        # The search really goes to the web server and finds the product.
        local answer
        answer=$("$build/bin/plinvard" --folder "$run" --lookup 7891000100001 2>&1 | tail -n1)
        echo "== $name: plinvard --lookup 7891000100001 -> $answer"
        [[ $answer == "7891000100001;PRODUTO 7891000100001;1990;OFERTA;"* ]] ||
            { echo "$name: unexpected lookup answer" >&2; exit 1; }
    fi
    # A free port may be taken by another program before plinvard listens: another one.
    until start_plinvard "$name" "$run" "$port" "$build/bin/plinvard"; do
        ((++tries < 3)) || exit 1
        settings
    done
    local perf_out=
    if [[ -n $perf_dir && $round -eq 1 ]]; then
        mkdir -p "$perf_dir"
        perf_out=$perf_dir/$name.perf.data
    fi
    echo "== $name round $round: plinvard, $count terminal(s), plinvard port $port, web port $webport"
    echo "   $build/bin/load_client --codes codes.txt --terminals $count --seconds $measured --port $port --pid $server --flood $flood"
    local sample=$run/cpu.txt rc=0
    measured "$build/bin/load_client" --codes "$work/codes.txt" --terminals "$count" \
        --seconds "$measured" --port "$port" --pid "$server" --flood "$flood" >"$run/load.txt" || rc=$?
    sed 's/^/   /' "$run/load.txt"
    [[ $rc -eq 0 ]] || echo "   load_client exited with $rc (corrupted answers or lost connections)"
    if grep -qi "fail" "$run/plinvard.log"; then
        echo "   plinvard log mentions failures:"; grep -i "fail" "$run/plinvard.log" | head -3 | sed 's/^/     /'
    fi
    # The web server's own count: what the terminals (and a flood) cost it.
    awk -v from="$(cut -d' ' -f3 "$sample")" -v to="$(cut -d' ' -f4 "$sample")" '
        $1 >= from + 1 && $1 <= to { n++; sum += $2 }
        END { if (n) printf "   web server: %.0f requests/s over %d s\n", sum / n, n }' "$dir/stats.txt"
    local peak
    peak=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$server/status")
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
    awk -v name="$name" -v hz="$hz" -v peak="$peak" -v cpu="$(cat "$sample")" '
        /^answered/ { rate = $3; sub(/\(/, "", rate) }
        /^latency/ { p50 = $3; p99 = $6; sub(/,/, "", p99) }
        END {
            split(cpu, c, " ")
            us = rate > 0 ? 1e6 * c[2] / hz / (rate * c[1]) : 0
            printf "   plinvard CPU over the measured window: %.0f%% of one core, %.1f us per answer\n", 100 * c[2] / hz / c[1], us
            printf "%s plinvard %d %.1f %s %s %s\n", name, rate, us, p50, p99, peak >> "'"$results"'"
        }' "$run/load.txt"
}

# run_reference CASE DIR CONNECTIONS ROUND
run_reference() {
    local name=$1 dir=$2 count=$3 round=$4
    echo "== $name round $round: reference, $count keep-alive connection(s), web port $webport"
    echo "   $build/bin/http_reference --port $webport --connections $count --seconds $measured --codes codes.txt"
    local out=$dir/reference$round.txt
    measured "$build/bin/http_reference" --port "$webport" --connections "$count" \
        --seconds "$measured" --codes "$work/codes.txt" >"$out"
    sed 's/^/   /' "$out"
    awk -v name="$name" '/per request/ {
            rate = $4; sub(/\(/, "", rate)
            printf "%s reference %d %s - - -\n", name, rate, $8 >> "'"$results"'"
        }' "$out"
}

server=
for name in "${cases[@]}"; do
    case $name in
    instant1) delay=0 count=1 ;;
    instant) delay=0 count=$terminals ;;
    delay20) delay=20 count=$terminals ;;
    *) echo "unknown case $name" >&2; exit 2 ;;
    esac
    dir=$work/$name
    mkdir -p "$dir"
    start_web_server "$name" "$dir" "$delay"
    for round in $(seq "$rounds"); do
        run_plinvard "$name" "$dir" "$count" "$round"
        [[ $name == instant1 ]] || run_reference "$name" "$dir" "$count" "$round"
    done
    kill "$web" 2>/dev/null || true
    wait "$web" 2>/dev/null || true
done

echo
echo "medians of $rounds rounds, $measured s measured each, $terminals terminals, flood $flood, $(nproc) cores"
python3 - "$results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, who, *figures = line.split()
    rows.setdefault((name, who), []).append(figures)
def median(values):
    numbers = [float(v) for v in values if v != "-"]
    return "%.1f" % statistics.median(numbers) if numbers else "-"
print("%-9s %-10s %11s %13s %8s %8s %8s" % ("case", "client", "answers/s", "CPU us/answer",
                                            "p50 ms", "p99 ms", "peak MB"))
for (name, who), runs in rows.items():
    print("%-9s %-10s %11s %13s %8s %8s %8s" % ((name, who) + tuple(median(c) for c in zip(*runs))))
EOF
