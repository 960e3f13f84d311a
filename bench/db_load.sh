#!/usr/bin/env bash
# The database search under load: the same 100,000 products in an SQLite file and in a
# PostgreSQL server of the benchmark's own (a fresh cluster in a temporary folder, on a free
# loopback port, password login; run as the user nobody when started as root, since
# PostgreSQL refuses root). A headless plinvard (Tipo=3) on a free port is driven by
# load_client with 32 terminals, with the query log on ([Registro] Ativo=1) and off (0):
# four runs, each printing answered queries per second, p50 and p99, and the server's peak
# resident memory. With FLOOD=1 two more runs (query log on): while 31 terminals query, a
# 32nd (bench/flood_terminal.py) floods CR codes in 32 KB writes and never reads; the
# figures are the other terminals'.
#
#   nice -n 19 bash bench/db_load.sh [BUILD_DIR]   (default: build; needs plinvard, load_client)
#
# Environment: SECONDS_MEASURED (10, after load_client's fixed 3 s warm-up), TERMINALS (32),
# PRODUCTS (100000), FLOOD (0). Codes come from bench/make_table.py: one in ten is not in
# the table.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=start_plinvard.sh
source "$here/start_plinvard.sh"
build=$(build_folder "${1:-$here/../build}" plinvard load_client)
measured=${SECONDS_MEASURED:-10}
terminals=${TERMINALS:-32}
products=${PRODUCTS:-100000}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
for exe in initdb pg_ctl postgres psql; do
    [[ -n $pgbin && -x $pgbin/$exe ]] ||
        { echo "PostgreSQL programs not found under /usr/lib/postgresql/*/bin" \
               "(package postgresql, scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/plinvard-dbload.XXXXXX)
pg=$(mktemp -d /tmp/plinvard-dbload-pg.XXXXXX)
pids=()
pg_running=0
as_pg() {
    if [[ $(id -u) -eq 0 ]]; then runuser -u nobody -- "$@"; else "$@"; fi
}
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if ((pg_running)); then
        as_pg "$pgbin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$work" "$pg"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

echo "== $products products, codes from bench/make_table.py"
python3 "$here/make_table.py" "$products" "$work/produtos.txt" "$work/codes.txt" --queries 50000
# The table's lines as rows: the price "12,34" as the decimal 12.34, an empty note as NULL.
python3 - "$work/produtos.txt" "$work/loja.db" "$work/produtos.tsv" <<'EOF'
import sqlite3, sys
table, sqlite_file, tsv = sys.argv[1:]
rows = []
with open(table, encoding="cp1252", newline="") as lines:
    for line in lines:
        code, description, price, note = line.rstrip("\r\n").split(";")
        rows.append((code, description, price.replace(",", "."), note or None))
db = sqlite3.connect(sqlite_file)
db.execute("CREATE TABLE produtos (codigo VARCHAR(20) PRIMARY KEY, descricao VARCHAR(40), "
           "preco REAL, observacao VARCHAR(40))")
db.executemany("INSERT INTO produtos VALUES (?, ?, ?, ?)",
               [(c, d, float(p), n) for c, d, p, n in rows])
db.commit()
db.close()
with open(tsv, "w", encoding="utf-8") as out:
    for c, d, p, n in rows:
        out.write("\t".join((c, d, p, n if n is not None else "\\N")) + "\n")
EOF

echo "== PostgreSQL $("$pgbin/postgres" --version | awk '{print $3}') in $pg"
pgport=$(free_port)
echo admin-bench >"$pg/admin.pw"
if [[ $(id -u) -eq 0 ]]; then chown -R nobody: "$pg"; fi
as_pg "$pgbin/initdb" -D "$pg/data" -U postgres --pwfile="$pg/admin.pw" --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C --no-sync >"$work/initdb.log" 2>&1 ||
    { cat "$work/initdb.log" >&2; exit 1; }
cat >>"$pg/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $pgport
unix_socket_directories = '$pg'
fsync = off
EOF
as_pg "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 60 start >/dev/null ||
    { cat "$pg/server.log" >&2; exit 1; }
pg_running=1
psql_admin() {
    as_pg "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg" -p "$pgport" -U postgres "$@"
}
psql_admin -d postgres -c "CREATE ROLE caixa LOGIN PASSWORD 'caixa-bench'" -c "CREATE DATABASE loja"
psql_admin -d loja \
    -c "CREATE TABLE produtos (codigo VARCHAR(20) PRIMARY KEY, descricao VARCHAR(40),
                               preco NUMERIC(12,2), observacao VARCHAR(40))" \
    -c "COPY produtos FROM STDIN" \
    -c "GRANT SELECT ON produtos TO caixa" -c "ANALYZE produtos" <"$work/produtos.tsv"

summary=()
# run_case NAME REGISTRO DRIVER-SETTINGS [FLOOD]
run_case() {
    local name=$1 registro=$2 banco=$3 flood=${4:-0}
    local dir=$work/$name
    mkdir -p "$dir"
    cp "$build/bin/plinvard" "$dir/"
    local port
    port=$(free_port)
    printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\n%b[Registro]\r\nAtivo=%s\r\n' \
        "$port" "$banco" "$registro" >"$dir/Configuracao.ini"
    # The search really reaches the database and finds a product.
    local answer
    answer=$("$dir/plinvard" --lookup 7890000000008 2>&1 | tail -n1)
    echo "== $name: plinvard --lookup 7890000000008 -> $answer"
    [[ $answer == "7890000000008;PRODUTO TESTE 000000000008 UN  ;908;;" ]] ||
        { echo "$name: unexpected lookup answer" >&2; exit 1; }
    rm -f "$dir/Consultas.db"*

    local server
    start_plinvard "$name" "$dir" "$port"
    local rc=0 flooder= count=$terminals
    if ((flood)); then
        count=$((terminals - 1)) # the flooder takes the last of the 32 slots
        echo "   python3 bench/flood_terminal.py --port $port --seconds $((measured + 3))"
        python3 "$here/flood_terminal.py" --port "$port" --seconds $((measured + 3)) \
            >"$dir/flood.txt" 2>&1 &
        flooder=$!
    fi
    echo "   $build/bin/load_client --codes codes.txt --terminals $count --seconds $measured --port $port --pid $server"
    "$build/bin/load_client" --codes "$work/codes.txt" --terminals "$count" \
        --seconds "$measured" --port "$port" --pid "$server" >"$dir/load.txt" || rc=$?
    if [[ -n $flooder ]]; then
        wait "$flooder" || true
        sed 's/^/   /' "$dir/flood.txt"
    fi
    sed 's/^/   /' "$dir/load.txt"
    local peak
    peak=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$server/status")
    echo "   server peak resident memory: $peak MB"
    [[ $rc -eq 0 ]] || echo "   load_client exited with $rc (corrupted answers or lost connections)"
    kill "$server"
    wait "$server" 2>/dev/null || true
    local failures
    failures=$(grep -c "Banco de dados" "$dir/plinvard.log" || true)
    [[ $failures -eq 0 ]] || echo "   $failures failed searches in the log, e.g. $(grep -m1 "Banco de dados" "$dir/plinvard.log")"
    local logged=-
    if [[ -f $dir/Consultas.db ]]; then
        logged=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM consultas").fetchone()[0])' "$dir/Consultas.db")
    fi
    echo "   rows in Consultas.db: $logged"
    summary+=("$(awk -v n="$name" -v peak="$peak" -v rows="$logged" '
        /^answered/ { rate = $3; sub(/\(/, "", rate) }
        /^latency/ { p50 = $3; p99 = $6; sub(/,/, "", p99) }
        END { printf "%-20s %10s %10s %10s %8s %10s", n, rate, p50, p99, peak, rows }' "$dir/load.txt")")
}

sqlite="Driver=QSQLITE\r\nBase=$work/loja.db\r\n"
postgres="Driver=QPSQL\r\nServidor=127.0.0.1\r\nPorta=$pgport\r\nBase=loja\r\nUsuario=caixa\r\nSenha=caixa-bench\r\n"
run_case sqlite-log-on 1 "$sqlite"
run_case sqlite-log-off 0 "$sqlite"
run_case postgres-log-on 1 "$postgres"
run_case postgres-log-off 0 "$postgres"
if [[ ${FLOOD:-0} == 1 ]]; then
    run_case sqlite-flood 1 "$sqlite" 1
    run_case postgres-flood 1 "$postgres" 1
fi

echo
echo "$terminals terminals, $measured s measured each, $(nproc) cores"
printf '%-20s %10s %10s %10s %8s %10s\n' case answered/s "p50 ms" "p99 ms" "peak MB" "log rows"
printf '%s\n' "${summary[@]}"
