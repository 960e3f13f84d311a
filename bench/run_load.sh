#!/bin/sh
# Runs plinvard --headless on a product table and measures it with load_client.
#
#   bench/run_load.sh PLINVARD_BINARY LOAD_CLIENT TABLE CODES [SECONDS] [TERMINALS] [CLIENT OPTIONS...]
#
# The server runs from a fresh folder with its own Configuracao.ini on a free port and is
# stopped by its process id afterwards; its count of answer screens drawn and taken from
# the frame cache is printed then. Options after TERMINALS go to load_client (--zipf 1).
# PLINVARD_FRAME_CACHE=0 in the environment runs the server with the frame cache off.
# WARMUP=S first runs one terminal for S seconds, unmeasured, so that a large table's index
# is built before the measured run (until it is, searches scan the file).
# FLOOD=1 adds one terminal that floods CRs and never reads (load_client --flood 1); the rows
# the query log wrote and its lines about rows it did not write are printed at the end.
# QUERY_LOG=0 runs the server with its query log off ([Registro] Ativo=0).
# Tables and codes come from bench/make_table.py.
set -eu
plinvard=$1 client=$2 table=$3 codes=$4 seconds=${5:-10} terminals=${6:-32}
shift $(($# < 6 ? $# : 6))
folder=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp "$plinvard" "$folder/plinvard"
printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n[Registro]\r\nAtivo=%s\r\n' \
    "$port" "$table" "${QUERY_LOG:-1}" > "$folder/Configuracao.ini"
QT_QPA_PLATFORM=offscreen "$folder/plinvard" --headless > "$folder/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
# Wait until the server listens (without connecting: a connection would take a slot).
for _ in $(seq 50); do
    ss -Hltn "sport = :$port" | grep -q . && break
    sleep 0.2
done
if [ "${WARMUP:-0}" -gt 0 ]; then
    "$client" --codes "$codes" --terminals 1 --seconds "$WARMUP" --port "$port" > /dev/null
fi
status=0
"$client" --codes "$codes" --terminals "$terminals" --seconds "$seconds" --port "$port" \
    --pid "$server" --flood "${FLOOD:-0}" "$@" || status=$?
kill "$server"
wait "$server" || true
grep -o 'Answer screens:.*' "$folder/server.log" || true
if [ -f "$folder/Consultas.db" ]; then
    python3 -c 'import sqlite3, sys; print("query log rows written:", sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM consultas").fetchone()[0])' "$folder/Consultas.db"
fi
grep -o 'Registro de consultas:.*' "$folder/server.log" | tail -n 3 || true
exit $status
