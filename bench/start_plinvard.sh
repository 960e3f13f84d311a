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

# start_plinvard NAME DIR PORT starts DIR/plinvard headless with
# its log in DIR/plinvard.log, adds it to the caller's pids array, sets server to its process
# id and waits until it listens on PORT; exits the caller when it does not.
start_plinvard() {
    local name=$1 dir=$2 port=$3
    "$dir/plinvard" --headless --no-timestamps >"$dir/plinvard.log" 2>&1 &
    server=$!
    pids+=("$server")
    for _ in $(seq 50); do
        ss -ltnH "sport = :$port" | grep -q . && break
        sleep 0.1
    done
    ss -ltnH "sport = :$port" | grep -q . ||
        { echo "$name: plinvard did not listen on $port" >&2; cat "$dir/plinvard.log" >&2; exit 1; }
}
