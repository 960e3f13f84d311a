# Sourced by the load scripts.
#
# build_folder DIR EXE...: prints DIR as an absolute path; fails (an assignment of its
# output stops a `set -e` caller) when DIR/bin lacks one of the EXEs.
build_folder() {
    local dir exe
    dir=$(cd "$1" && pwd) || return 1
    shift
    for exe in "$@"; do
        [[ -x $dir/bin/$exe ]] || { echo "missing $dir/bin/$exe: build it first" >&2; return 1; }
    done
    echo "$dir"
}

# start_plinvard NAME DIR PORT [EXE] starts DIR/plinvard (or EXE with --folder DIR) headless
# with its log in DIR/plinvard.log, adds it to the caller's pids array, sets server to its
# process id and waits until it listens on PORT; fails when it does not (which stops a
# `set -e` caller). A program run where it was built keeps its symbols where perf finds them.
start_plinvard() {
    local name=$1 dir=$2 port=$3 exe=${4:-}
    if [[ -n $exe ]]; then
        "$exe" --headless --no-timestamps --folder "$dir" >"$dir/plinvard.log" 2>&1 &
    else
        "$dir/plinvard" --headless --no-timestamps >"$dir/plinvard.log" 2>&1 &
    fi
    server=$!
    pids+=("$server")
    for _ in $(seq 50); do
        ss -ltnH "sport = :$port" | grep -q . && break
        sleep 0.1
    done
    ss -ltnH "sport = :$port" | grep -q . ||
        { echo "$name: plinvard did not listen on $port" >&2; cat "$dir/plinvard.log" >&2; return 1; }
}

# A free TCP port of the loopback address.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# utime + stime of a process (all its threads), in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# start_web_server NAME DIR DELAY_MS [OPTION...] starts bench/web_server.py on a free port
# with its requests per second in DIR/stats.txt and the options given, adds it to the
# caller's pids array, sets web to its process id and webport to its port; exits the caller
# when it does not start.
start_web_server() {
    local name=$1 dir=$2 delay=$3
    shift 3
    python3 "$(dirname "${BASH_SOURCE[0]}")/web_server.py" --port 0 --delay-ms "$delay" \
        --stats "$dir/stats.txt" "$@" >"$dir/web.port" 2>"$dir/web.err" &
    web=$!
    pids+=("$web")
    webport=
    for _ in $(seq 50); do
        webport=$(head -n1 "$dir/web.port" 2>/dev/null || true)
        [[ -n $webport ]] && break
        sleep 0.1
    done
    [[ -n $webport ]] || { echo "$name: web server did not start" >&2; cat "$dir/web.err" >&2; exit 1; }
}
