#!/usr/bin/env bash
# Soak and abuse run of plinvard --headless:
#
#   bench/soak.sh PLINVARD [MINUTES]        (default 10 minutes; builds nothing)
#
# Starts two servers from fresh folders on free ports: one answering from a product table
# (32 querying terminals and the abusive peers of soak_client), one relaying codes to an
# external search program (soak_client's fake program, which mixes in malformed replies).
# While soak_client runs, the product table is replaced by rename every 3 s (soak_client
# also rewrites it in place between queries), and every 15 s a standby screen file is
# replaced (by rename or in place, in turn) and the table server told to reload (SIGHUP).
# Prints soak_client's report, the size of each server's standard output and the churn
# counts; exits non-zero when a rule was broken or a server is gone. soak_client is taken
# from PLINVARD's folder unless SOAK_CLIENT names it.
set -eu
plinvard=$(readlink -f "$1")
minutes=${2:-10}
client=${SOAK_CLIENT:-$(dirname "$plinvard")/soak_client}
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
servers=()
churn=

cleanup() {
    [ -n "$churn" ] && kill "$churn" 2>/dev/null && wait "$churn" 2>/dev/null
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$folder"
}
trap cleanup EXIT

# Three free ports at once, so that they differ.
read -r port relay_port search_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

python3 "$here/make_table.py" 20000 "$folder/produtos.txt" "$folder/codes.txt" --queries 1200 \
    > /dev/null

# Standby screens drawn inverted: their top dot row is set, which tells them apart from
# the answer screens (white, text below row 0).
standby_cfg() { # NAME TEXT
    printf '[Arquivo Base]\r\nArquivo=\r\nInvertido=1\r\nMSG=[00,%s];[01,LEIA O PRODUTO];\r\n' "$2"
    printf '[Texto0]\r\nX=4\r\nY=8\r\nSize=10\r\nFonte=Default\r\nStyle=1\r\n'
    printf '[Texto1]\r\nX=4\r\nY=32\r\nSize=8\r\nFonte=Default\r\nStyle=0\r\n'
}
for server in table relay; do
    mkdir -p "$folder/$server/Telas"
    standby_cfg x "SOAK STANDBY A" > "$folder/$server/Telas/Tela_Grafica_2.cfg"
    standby_cfg x "SOAK STANDBY B" > "$folder/$server/Telas/Tela_Grafica_3.cfg"
done
printf '[Programa]\r\nPorta=%s\r\n[Mensagem]\r\nConsulta=3\r\nStandby=2\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n' \
    "$port" "$folder/produtos.txt" > "$folder/table/Configuracao.ini"
printf '[Programa]\r\nPorta=%s\r\n[Mensagem]\r\nConsulta=3\r\nStandby=2\r\n[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=%s\r\nPermitidos=127.0.0.1\r\n' \
    "$relay_port" "$search_port" > "$folder/relay/Configuracao.ini"

start_server() { # NAME
    QT_QPA_PLATFORM=offscreen "$plinvard" --headless --folder "$folder/$1" \
        > "$folder/$1.log" 2>&1 &
    servers+=($!)
}
start_server table
table_pid=${servers[0]}
start_server relay
relay_pid=${servers[1]}
# Wait until they listen (without connecting: a connection would take a slot).
for p in "$port" "$relay_port" "$search_port"; do
    for _ in $(seq 100); do
        ss -Hltn "sport = :$p" | grep -q . && break
        sleep 0.1
    done
done

# The churn: table replaced by rename, standby file replaced and the screens reloaded.
python3 - "$folder" "$table_pid" > "$folder/churn.txt" <<'EOF' &
import os, random, signal, sys, time
folder, pid = sys.argv[1], int(sys.argv[2])
table = os.path.join(folder, "produtos.txt")
with open(table, "rb") as f:
    products = [l for l in f.read().split(b"\r\n") if l]
rng = random.Random(7)
counts = {"renames": 0, "cfg": 0}
def report(*_):
    print("table replaced by rename %(renames)d times, standby file replaced and reloaded "
          "%(cfg)d times" % counts, flush=True)
    sys.exit(0)
signal.signal(signal.SIGTERM, report)
cfg = os.path.join(folder, "table", "Telas", "Tela_Grafica_2.cfg")
with open(cfg, "rb") as f:
    screen = f.read()
tick = 0
while True:
    time.sleep(3)
    tick += 1
    # The same products, shuffled, among lines whose code (787...) nobody asks for.
    lines = products + [b"787%010d;LINHA QUE NAO CASA;1,00;" % rng.randrange(10**10)
                        for _ in range(500)]
    rng.shuffle(lines)
    with open(table + ".new", "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    os.replace(table + ".new", table)
    counts["renames"] += 1
    if tick % 5 == 0:
        text = screen.replace(b"SOAK STANDBY A", b"SOAK STANDBY %d" % tick)
        if tick % 10 == 0:
            with open(cfg, "wb") as f:  # in place: same file, truncated and written
                f.write(text)
        else:
            with open(cfg + ".new", "wb") as f:
                f.write(text)
            os.replace(cfg + ".new", cfg)
        os.kill(pid, signal.SIGHUP)
        counts["cfg"] += 1
EOF
churn=$!

set +e
"$client" --codes "$folder/codes.txt" --table "$folder/produtos.txt" --port "$port" \
    --pid "$table_pid" --relay-port "$relay_port" --search-port "$search_port" \
    --relay-pid "$relay_pid" --seconds $((minutes * 60))
status=$?
set -e
kill "$churn" && wait "$churn" || true
churn=
cat "$folder/churn.txt"
for name in table relay; do
    pid=$([ "$name" = table ] && echo "$table_pid" || echo "$relay_pid")
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name server: gone (crashed); its last output:"
        tail -5 "$folder/$name.log"
        status=2
    fi
    echo "$name server standard output: $(stat -c %s "$folder/$name.log") bytes"
done
exit "$status"
