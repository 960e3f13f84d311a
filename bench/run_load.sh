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
# CHAIN=1 also sends the query log to the chain's database ([Registro] Driver=QPSQL): a
# PostgreSQL server of the run's own (a fresh cluster in a temporary folder on a free
# loopback port, run as nobody when started as root); after the load the server runs on
# until the chain's table holds every row of Consultas.db, and prints both counts and how
# long that took.
# WEIGHED=FILE turns [Balanca] on (the default layout) and has every terminal scan a label of
# FILE after each code (load_client --weighed): the latencies of both kinds are printed apart.
# QUERY_LOG=0 runs the server with its query log off ([Registro] Ativo=0).
# Tables, codes and labels come from bench/make_table.py (--weighed FILE).
set -eu
plinvard=$1 client=$2 table=$3 codes=$4 seconds=${5:-10} terminals=${6:-32}
shift $(($# < 6 ? $# : 6))
folder=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
console_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp "$plinvard" "$folder/plinvard"
# [Registro] last: the chain's keys below go on in that section.
printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n[Console]\r\nPorta=%s\r\nAtivo=%s\r\n[Registro]\r\nAtivo=%s\r\n' \
    "$port" "$table" "$console_port" "${CONSOLE:-1}" "${QUERY_LOG:-1}" > "$folder/Configuracao.ini"
pg_stop=: pg=
if [ "${CHAIN:-0}" = 1 ]; then
    pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
    [ -n "$pgbin" ] || { echo "PostgreSQL not found (package postgresql)" >&2; exit 1; }
    # A folder of its own: the server may run as nobody, who cannot enter $folder.
    pg=$(mktemp -d)
    as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
    [ "$(id -u)" -ne 0 ] || chown nobody: "$pg"
    pgport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    as_pg "$pgbin/initdb" -D "$pg/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
        -E UTF8 --locale=C --no-sync > "$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
    printf "listen_addresses = '127.0.0.1'\nport = %s\nunix_socket_directories = '%s'\nfsync = off\n" \
        "$pgport" "$pg" >> "$pg/data/postgresql.conf"
    as_pg "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 60 start > /dev/null
    pg_stop="as_pg $pgbin/pg_ctl -D $pg/data -m immediate -w stop"
    psql_admin() { as_pg "$pgbin/psql" -X -q -t -A -v ON_ERROR_STOP=1 -h "$pg" -p "$pgport" -U postgres "$@"; }
    psql_admin -d postgres -c "CREATE ROLE rede LOGIN PASSWORD 'rede-bench'" -c "CREATE DATABASE rede OWNER rede"
    printf 'Driver=QPSQL\r\nServidor=127.0.0.1\r\nPorta=%s\r\nBase=rede\r\nUsuario=rede\r\nSenha=rede-bench\r\nLoja=bench\r\n' \
        "$pgport" >> "$folder/Configuracao.ini"
fi
weighed=
if [ -n "${WEIGHED:-}" ]; then
    printf '[Balanca]\r\nAtivo=1\r\n' >> "$folder/Configuracao.ini"
    weighed="--weighed $WEIGHED"
fi
QT_QPA_PLATFORM=offscreen "$folder/plinvard" --headless > "$folder/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; $pg_stop > /dev/null 2>&1; rm -rf "$folder" ${pg:+"$pg"}' EXIT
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
if [ "${CHAIN:-0}" = 1 ]; then
    # The rows of the last second reach Consultas.db first, then the chain's table.
    sleep 1.5
    local_rows=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM consultas").fetchone()[0])' "$folder/Consultas.db")
    waited=0
    while :; do
        chain_rows=$(psql_admin -d rede -c "SELECT count(*) FROM consultas" 2>/dev/null || echo 0)
        [ "$chain_rows" -ge "$local_rows" ] || [ "$waited" -ge 60 ] || { sleep 0.5; waited=$((waited + 1)); continue; }
        break
    done
    echo "chain log rows: $chain_rows in the chain's table, $local_rows in Consultas.db (caught up $((waited / 2)).$((waited % 2 * 5)) s after the load)"
fi
kill "$server"
wait "$server" || true
grep -o 'Answer screens:.*' "$folder/server.log" || true
if [ -f "$folder/Consultas.db" ]; then
    python3 -c 'import sqlite3, sys; print("query log rows written:", sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM consultas").fetchone()[0])' "$folder/Consultas.db"
fi
grep -o 'Registro de consultas:.*' "$folder/server.log" | tail -n 3 || true
exit $status
