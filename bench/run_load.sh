#!/bin/sh
# Runs plinvard --headless on a product table and measures it with load_client.
#
#   bench/run_load.sh PLINVARD_BINARY LOAD_CLIENT TABLE CODES [SECONDS] [TERMINALS] [CLIENT OPTIONS...]
#
# The server runs from a fresh folder with its own Configuracao.ini on a free port and is
# stopped by its process id afterwards; its count of answer screens drawn and taken from
# the frame cache is printed then. Options after TERMINALS go to load_client (--zipf 1).
# PLINVARD_FRAME_CACHE=0 in the environment runs the server with the frame cache off.
# The web console listens on a free port; CONSOLE=0 runs the server with it off. CONSOLE_POLL=1
# reads it during the measured run as its page does (bench/console_poll.py), and METRICS=1
# prints its /metrics text after the run.
# WARMUP=S first runs one terminal for S seconds, unmeasured, so that a large table's index
# is built before the measured run (until it is, searches scan the file).
# FLOOD=1 adds one terminal that floods CRs and never reads (load_client --flood 1); the rows
# the query log wrote and its lines about rows it did not write are printed at the end.
# WEIGHED=FILE turns [Balanca] on (the default layout) and has every terminal scan a label of
# FILE after each code (load_client --weighed): the latencies of both kinds are printed apart.
# Tables, codes and labels come from bench/make_table.py (--weighed FILE).
set -eu
plinvard=$1 client=$2 table=$3 codes=$4 seconds=${5:-10} terminals=${6:-32}
shift $(($# < 6 ? $# : 6))
folder=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
console_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp "$plinvard" "$folder/plinvard"
printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n[Console]\r\nPorta=%s\r\nAtivo=%s\r\n' \
    "$port" "$table" "$console_port" "${CONSOLE:-1}" > "$folder/Configuracao.ini"
weighed=
if [ -n "${WEIGHED:-}" ]; then
    printf '[Balanca]\r\nAtivo=1\r\n' >> "$folder/Configuracao.ini"
    weighed="--weighed $WEIGHED"
fi
QT_QPA_PLATFORM=offscreen "$folder/plinvard" --headless > "$folder/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
# Wait until the server listens (without connecting: a connection would take a slot).
for _ in $(seq 50); do
    ss -Hltn "sport = :$port" | grep -q . && break
    sleep 0.2
done
if [ "${WARMUP:-0}" -gt 0 ]; then
    "$client" --codes "$codes" --terminals 1 --seconds "$WARMUP" --port "$port" > /dev/null
fi
console=$(grep -o 'Console: listening on port [0-9]*' "$folder/server.log" | grep -o '[0-9]*$' || true)
poller=
if [ "${CONSOLE_POLL:-0}" = 1 ] && [ -n "$console" ]; then
    python3 "$(dirname "$0")/console_poll.py" "$console" "$seconds" &
    poller=$!
fi
status=0
"$client" --codes "$codes" --terminals "$terminals" --seconds "$seconds" --port "$port" \
    --pid "$server" --flood "${FLOOD:-0}" $weighed "$@" || status=$?
if [ -n "$poller" ]; then
    wait "$poller" || true
fi
if [ "${METRICS:-0}" = 1 ] && [ -n "$console" ]; then
    python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())' \
        "http://127.0.0.1:$console/metrics"
fi
kill "$server"
wait "$server" || true
grep -o 'Answer screens:.*' "$folder/server.log" || true
if [ -f "$folder/Consultas.db" ]; then
    python3 -c 'import sqlite3, sys; print("query log rows written:", sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM consultas").fetchone()[0])' "$folder/Consultas.db"
fi
grep -o 'Registro de consultas:.*' "$folder/server.log" | tail -n 3 || true
exit $status
