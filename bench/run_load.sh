#!/bin/sh
# Runs plinvard --headless on a product table and measures it with load_client.
#
#   bench/run_load.sh PLINVARD_BINARY LOAD_CLIENT TABLE CODES [SECONDS] [TERMINALS]
#
# The server runs from a fresh folder with its own Configuracao.ini on a free port and is
# stopped by its process id afterwards. Tables and codes come from bench/make_table.py.
set -eu
plinvard=$1 client=$2 table=$3 codes=$4 seconds=${5:-10} terminals=${6:-32}
folder=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp "$plinvard" "$folder/plinvard"
printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n' "$port" "$table" \
    > "$folder/Configuracao.ini"
QT_QPA_PLATFORM=offscreen "$folder/plinvard" --headless > "$folder/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
# Wait until the server listens (without connecting: a connection would take a slot).
for _ in $(seq 50); do
    ss -Hltn "sport = :$port" | grep -q . && break
    sleep 0.2
done
"$client" --codes "$codes" --terminals "$terminals" --seconds "$seconds" --port "$port" --pid "$server"
