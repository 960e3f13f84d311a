#!/usr/bin/env bash
# The database search under load: the same 100,000 products in an SQLite file and in a
# PostgreSQL server of the benchmark's own (a fresh cluster in a temporary folder, on a free
# loopback port, password login; run as the user nobody when started as root, since
# PostgreSQL refuses root). A headless plinvard on a free port is driven by load_client with
# 32 terminals; each run prints answered queries per second, p50 and p99, the server's peak
# resident memory and plinvard's CPU per answer (for PostgreSQL also the database server's).
# Every round runs, one after the other: plinvard on the product table (Tipo=0, the same
# rows: what an answer costs without a database), plinvard on SQLite (Tipo=3), the reference
# on SQLite, plinvard on PostgreSQL, the reference on PostgreSQL, all with the query log off.
# The reference (db_reference) is the same query through the database's own C API, prepared
# once on one connection. The summary gives each figure as the median of the rounds. After
# the rounds, one run of each database with the query log on ([Registro] Ativo=1). With
# FLOOD=1 two more runs (query log on): while 31 terminals query, a 32nd
# (bench/flood_terminal.py) floods CR codes in 32 KB writes and never reads; the figures are
# the other terminals'.
#
#   nice -n 19 bash bench/db_load.sh [BUILD_DIR]
#       (default: build; needs plinvard, load_client and db_reference in BUILD_DIR/bin)
#
# Environment: SECONDS_MEASURED (10, after load_client's fixed 3 s warm-up), ROUNDS (3),
# TERMINALS (32), PRODUCTS (100000), FLOOD (0), PERF (a folder: each plinvard run of the first
# round is recorded there by `perf record -g` over its measured seconds as NAME.data, its top
# entries written to NAME.txt; PERF_CALLS="--call-graph dwarf" for stacks through libraries
# built without frame pointers). Codes come from bench/make_table.py: one in ten is not in the
# table. plinvard runs from BUILD_DIR/bin with --folder, so that perf finds its symbols.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=start_plinvard.sh
source "$here/start_plinvard.sh"
build=$(build_folder "${1:-$here/../build}" plinvard load_client db_reference)
measured=${SECONDS_MEASURED:-10}
terminals=${TERMINALS:-32}
rounds=${ROUNDS:-3}
hz=$(getconf CLK_TCK)
perf_out=${PERF:-}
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

# A free port below the ephemeral range, so that no client's connection (load_client's, the
# database's) takes it between this choice and the server's listen.
free_port() {
    python3 -c '
import random, socket
while True:
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", random.randrange(20000, 32000)))
        print(s.getsockname()[1])
        break
    except OSError:
        s.close()'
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

# utime + stime of a process, in clock ticks (0 once it has gone).
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}
# The ticks of the PostgreSQL server: the postmaster and every process it started.
pg_ticks() {
    local postmaster total pid
    postmaster=$(head -n1 "$pg/data/postmaster.pid")
    total=$(cpu_ticks "$postmaster")
    for pid in $(ps --ppid "$postmaster" -o pid=); do
        total=$((total + $(cpu_ticks "$pid")))
    done
    echo "$total"
}

# One line per run: case round answered/s p50 p99 plinvard-us server-us peak-MB log-rows
# event-loop-thread-us.
results=$work/results.txt
: >"$results"

# run_case NAME ROUND SEARCH-SETTINGS REGISTRO [FLOOD]
run_case() {
    local name=$1 round=$2 search=$3 registro=$4 flood=${5:-0}
    local dir=$work/$name-$round
    mkdir -p "$dir"
    # plinvard of the build folder (perf finds its symbols there), its files in dir.
    printf '#!/bin/sh\nexec %q --folder %q "$@"\n' "$build/bin/plinvard" "$dir" >"$dir/plinvard"
    chmod +x "$dir/plinvard"
    local port
    port=$(free_port)
    printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\n%b[Registro]\r\nAtivo=%s\r\n' \
        "$port" "$search" "$registro" >"$dir/Configuracao.ini"
    # The search really reaches its rows and finds a product (the table holds the price as
    # text, the databases as a number).
    local answer
    answer=$("$dir/plinvard" --lookup 7890000000008 2>&1 | tail -n1)
    echo "== $name (round $round): plinvard --lookup 7890000000008 -> $answer"
    [[ $answer =~ ^"7890000000008;PRODUTO TESTE 000000000008 UN  ;"(908|9,08)";;"$ ]] ||
        { echo "$name: unexpected lookup answer" >&2; exit 1; }
    rm -f "$dir/Consultas.db"*

    local server
    start_plinvard "$name" "$dir" "$port"
    local rc=0 flooder='' count=$terminals
    if ((flood)); then
        count=$((terminals - 1)) # the flooder takes the last of the 32 slots
        echo "   python3 bench/flood_terminal.py --port $port --seconds $((measured + 3))"
        python3 "$here/flood_terminal.py" --port "$port" --seconds $((measured + 3)) \
            >"$dir/flood.txt" 2>&1 &
        flooder=$!
    fi
    # The CPU over load_client's measured seconds (it measures from 3 s on).
    (
        sleep 3
        a=$(cpu_ticks "$server"); b=$(pg_ticks); m0=$(cpu_ticks "$server/task/$server")
        t0=$(date +%s.%N)
        if [[ -n $perf_out && $round == 1 ]]; then
            perf record ${PERF_CALLS:--g} -q -p "$server" -o "$perf_out/$name.data" -- sleep "$measured" \
                >/dev/null 2>&1 || true
        else
            sleep "$measured"
        fi
        c=$(cpu_ticks "$server"); d=$(pg_ticks); m1=$(cpu_ticks "$server/task/$server")
        t1=$(date +%s.%N)
        echo "$t0 $t1 $((c - a)) $((d - b)) $((m1 - m0))" >"$dir/cpu.txt"
    ) &
    local sampler=$!
    echo "   $build/bin/load_client --codes codes.txt --terminals $count --seconds $measured --port $port --pid $server"
    "$build/bin/load_client" --codes "$work/codes.txt" --terminals "$count" \
        --seconds "$measured" --port "$port" --pid "$server" >"$dir/load.txt" || rc=$?
    wait "$sampler" || true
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
    local line
    line=$(awk -v n="$name" -v r="$round" -v peak="$peak" -v rows="$logged" -v hz="$hz" \
               -v cpu="$(cat "$dir/cpu.txt")" '
        /^answered/ { rate = $3; sub(/\(/, "", rate) }
        /^latency/ { p50 = $3; p99 = $6; sub(/,/, "", p99) }
        END {
            split(cpu, c, " "); answers = rate * (c[2] - c[1])
            mine = answers > 0 ? c[3] / hz * 1e6 / answers : 0
            server = answers > 0 ? c[4] / hz * 1e6 / answers : 0
            main = answers > 0 ? c[5] / hz * 1e6 / answers : 0
            printf "%s %s %s %s %s %.1f %.1f %s %s %.1f", n, r, rate, p50, p99, mine, server, peak, rows, main
        }' "$dir/load.txt")
    echo "$line" >>"$results"
    echo "   CPU per answer: plinvard $(cut -d' ' -f6 <<<"$line") us (its event-loop thread $(cut -d' ' -f10 <<<"$line") us), database server $(cut -d' ' -f7 <<<"$line") us"
    if [[ -n $perf_out && $round == 1 && -f $perf_out/$name.data ]]; then
        perf report -i "$perf_out/$name.data" --no-children --percent-limit 0.7 --stdio \
            -g none 2>/dev/null | grep -v -e '^#' -e '^$' >"$perf_out/$name.txt" || true
        echo "   perf: $perf_out/$name.data, top entries in $perf_out/$name.txt"
    fi
}

# run_reference NAME ROUND --sqlite FILE | --postgres CONNINFO
run_reference() {
    local name=$1 round=$2 option=$3 value=$4
    local out=$work/$name-$round.txt
    echo "== $name (round $round): db_reference --codes codes.txt $option ... --seconds $measured"
    "$build/bin/db_reference" --codes "$work/codes.txt" "$option" "$value" \
        --seconds "$measured" >"$out"
    sed 's/^/   /' "$out"
    awk -v n="$name" -v r="$round" '
        /^queries/ { rate = $6; sub(/\(/, "", rate) }
        /^client CPU/ { mine = $3 }
        /^server CPU/ { server = $3 }
        END { printf "%s %s %s - - %s %s - - -\n", n, r, rate, mine, server == "" ? 0 : server }' \
        "$out" >>"$results"
}

if [[ -n $perf_out ]]; then
    mkdir -p "$perf_out"
    perf_out=$(cd "$perf_out" && pwd)
fi
table="Tipo=0\r\nTabela=$work/produtos.txt\r\n"
sqlite="Tipo=3\r\n[Banco_Dados]\r\nDriver=QSQLITE\r\nBase=$work/loja.db\r\n"
postgres="Tipo=3\r\n[Banco_Dados]\r\nDriver=QPSQL\r\nServidor=127.0.0.1\r\nPorta=$pgport\r\nBase=loja\r\nUsuario=caixa\r\nSenha=caixa-bench\r\n"
pgconn="host=127.0.0.1 port=$pgport dbname=loja user=caixa password=caixa-bench"
for round in $(seq "$rounds"); do
    run_case table "$round" "$table" 0
    run_case sqlite "$round" "$sqlite" 0
    run_reference sqlite-reference "$round" --sqlite "$work/loja.db"
    run_case postgres "$round" "$postgres" 0
    run_reference postgres-reference "$round" --postgres "$pgconn"
done
run_case sqlite-log-on 1 "$sqlite" 1
run_case postgres-log-on 1 "$postgres" 1
if [[ ${FLOOD:-0} == 1 ]]; then
    run_case sqlite-flood 1 "$sqlite" 1 1
    run_case postgres-flood 1 "$postgres" 1 1
fi

echo
echo "$terminals terminals, $measured s measured each, $(nproc) cores; medians of $rounds rounds"
python3 - "$results" <<'EOF'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, _round, *fields = line.split()
    runs.setdefault(name, []).append(fields)
def median(name, i):
    values = [float(f[i]) for f in runs.get(name, []) if f[i] != "-"]
    return statistics.median(values) if values else None
def show(value, form):
    return form % value if value is not None else "-"
print("%-20s %4s %11s %8s %8s %12s %8s %12s %8s %9s" % ("case", "runs", "answered/s",
      "p50 ms", "p99 ms", "plinvard us", "loop us", "db server us", "peak MB", "log rows"))
for name, fields in runs.items():
    print("%-20s %4d %11s %8s %8s %12s %8s %12s %8s %9s" % (
        name, len(fields), show(median(name, 0), "%.0f"), show(median(name, 1), "%.3f"),
        show(median(name, 2), "%.3f"), show(median(name, 3), "%.1f"),
        show(median(name, 7), "%.1f"), show(median(name, 4), "%.1f"),
        show(median(name, 5), "%.0f"), fields[0][6] if len(fields) == 1 else "-"))
# The table run draws and sends the same screens without a database: what is left over it is
# the database search's own part.
table = median("table", 3)
print()
print("CPU per answer (medians; loop us: plinvard's event-loop thread, the rest is its")
print("workers'): plinvard's against the reference's; its database part is plinvard's CPU on")
print("the database less its CPU on the product table")
for db in ("sqlite", "postgres"):
    mine, ref = median(db, 3), median(db + "-reference", 3)
    if mine is None or not ref:
        continue
    line = "  %-9s plinvard %.1f us, reference %.2f us (%.1fx)" % (db, mine, ref, mine / ref)
    if table is not None:
        line += "; database part %.1f us (%.1fx)" % (mine - table, (mine - table) / ref)
    server, ref_server = median(db, 4), median(db + "-reference", 4)
    if db == "postgres" and ref_server:
        line += "; database server %.1f us, reference %.1f us" % (server, ref_server)
    print(line)
EOF
