#!/bin/sh
# What a replaced product table costs the terminals: plinvard --headless answers 32
# terminals from a table of LINES lines (each terminal at RATE codes a second, so that a
# latency is what held an answer up), and while they query, the table is replaced twice: by
# a new file renamed over it, then rewritten in place. Each new version changes prices
# (lines grow and shrink, so every later line moves), removes lines and adds lines. The
# load client prints the latencies over the whole run, with the answers slower than 10 ms.
#
#   bench/table_replace.sh PLINVARD_BINARY LOAD_CLIENT [LINES] [RATE] [TERMINALS]
#
# MODE=rename or MODE=rewrite replaces the table only that way (both by default).
set -eu
plinvard=$1 client=$2 lines=${3:-1000000} rate=${4:-50} terminals=${5:-32}
here=$(dirname "$0")
folder=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$here/make_table.py" "$lines" "$folder/table.txt" "$folder/codes.txt"
# The two new versions, written before the run so that writing them costs the server nothing.
python3 - "$folder/table.txt" <<'EOF'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().split(b"\r\n")[:-1]
for version in (1, 2):
    out = []
    for i, line in enumerate(lines):
        if i % 1000 == version:
            continue  # removed
        if i % 97 == 0:
            fields = line.split(b";")
            fields[2] = b"%d,%02d" % (version * 1000 + i % 7, i % 100)  # a longer price
            line = b";".join(fields)
        out.append(line)
    out += [b"799%010d;NOVO %d;1,00;" % (i, i) for i in range(version * 1000)]
    open(path + ".v%d" % version, "wb").write(b"\r\n".join(out) + b"\r\n")
EOF
cp "$plinvard" "$folder/plinvard"
printf '[Programa]\r\nPorta=%s\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n' "$port" \
    "$folder/table.txt" > "$folder/Configuracao.ini"
QT_QPA_PLATFORM=offscreen "$folder/plinvard" --headless > "$folder/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
for _ in $(seq 50); do
    ss -Hltn "sport = :$port" | grep -q . && break
    sleep 0.2
done
# Until the first version's index is built, searches may scan: warm up unmeasured.
"$client" --codes "$folder/codes.txt" --terminals 1 --seconds 4 --port "$port" > /dev/null
(
    sleep 6
    if [ "${MODE:-both}" != rewrite ]; then
        cp "$folder/table.txt.v1" "$folder/table.txt.tmp"
        mv "$folder/table.txt.tmp" "$folder/table.txt"
        echo "$(date +%T.%N | cut -c1-12) replaced by rename" >&2
    fi
    sleep 4
    if [ "${MODE:-both}" != rename ]; then
        cat "$folder/table.txt.v2" > "$folder/table.txt"
        echo "$(date +%T.%N | cut -c1-12) rewritten in place" >&2
    fi
) &
replacer=$!
"$client" --codes "$folder/codes.txt" --terminals "$terminals" --seconds 12 --port "$port" \
    --pid "$server" --rate "$rate"
wait "$replacer"
