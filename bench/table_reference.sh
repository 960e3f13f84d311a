#!/bin/sh
# The table path against its floor, in one run: plinvard with its query log, plinvard
# without it, and bench/ReferenceServer.cpp (a bare epoll server answering 1053-byte frames
# after one hash lookup), each driven by load_client with the same terminals and codes, in
# turn, ROUNDS times; then the median of each figure per server.
#
#   bench/table_reference.sh BUILD_BIN TABLE CODES [ROUNDS] [SECONDS] [TERMINALS]
#
# BUILD_BIN holds plinvard, load_client and reference_server; PLINVARD=path measures another
# plinvard binary (an older build, say) against the same reference. Tables and codes come from
# bench/make_table.py. Each plinvard run is warmed up (WARMUP=4) so that the table's index
# is built before it is measured. The CPU figure is the server's user and system time over
# the measured seconds divided by the answers of those seconds (load_client --pid).
# plinvard answers at most 1000 codes a second per terminal; the reference has no such
# budget and answers as fast as the client asks.
set -eu
bin=$1 table=$2 codes=$3 rounds=${4:-5} seconds=${5:-8} terminals=${6:-32}
here=$(dirname "$0")
plinvard=${PLINVARD:-$bin/plinvard}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

reference() {
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$bin/reference_server" --table "$table" --port "$port" 2> "$out/reference.log" &
    server=$!
    for _ in $(seq 100); do
        ss -Hltn "sport = :$port" | grep -q . && break
        sleep 0.2
    done
    "$bin/load_client" --codes "$codes" --terminals "$terminals" --seconds "$seconds" \
        --port "$port" --pid "$server" || true
    kill "$server"
    wait "$server" 2> /dev/null || true
}

for round in $(seq "$rounds"); do
    WARMUP=4 QUERY_LOG=1 "$here/run_load.sh" "$plinvard" "$bin/load_client" "$table" \
        "$codes" "$seconds" "$terminals" > "$out/with-log.$round"
    WARMUP=4 QUERY_LOG=0 "$here/run_load.sh" "$plinvard" "$bin/load_client" "$table" \
        "$codes" "$seconds" "$terminals" > "$out/without-log.$round"
    reference > "$out/reference.$round"
done

# The median of one figure over the rounds of one server.
median() {
    sed -n "$2" "$out/$1".* | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf '%-22s %12s %10s %12s\n' server answers/s 'p99 ms' 'CPU us/ans'
for name in with-log without-log reference; do
    rate=$(median "$name" 's/^answered [0-9]* (\([0-9]*\) per second).*/\1/p')
    p99=$(median "$name" 's/^latency .*p99 \([0-9.]*\) ms.*/\1/p')
    cpu=$(median "$name" 's/^server CPU .*, \([0-9.]*\) us per answer/\1/p')
    printf '%-22s %12s %10s %12s\n' "$name" "$rate" "$p99" "$cpu"
    eval "cpu_$(echo "$name" | tr - _)=$cpu"
done
awk -v a="$cpu_with_log" -v b="$cpu_without_log" -v r="$cpu_reference" 'BEGIN {
    printf "plinvard with its query log: %.1fx the reference CPU per answer; the log costs %.2f us per answer\n", a / r, a - b }'
