#!/usr/bin/env python3
"""Product page server for the web search benchmark: every GET sleeps --delay-ms, then
answers a found page for its code. Threaded, so requests wait side by side.

    python3 bench/web_server.py --port 0 [--delay-ms 20] [--stats FILE]   # prints the chosen port

With --stats, every second appends "UNIX_TIME REQUESTS" (the requests answered in that second)
to FILE, so the server's own rate can be read beside the client's.
"""
import argparse
import http.server
import sys
import threading
import time

answered = 0
answered_lock = threading.Lock()


def write_stats(path):
    global answered
    with open(path, "a", buffering=1) as out:
        while True:
            time.sleep(1.0 - time.time() % 1.0)
            with answered_lock:
                count, answered = answered, 0
            out.write("%d %d\n" % (int(round(time.time())), count))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    delay = 0.02
    # Headers and body go out in two writes; with Nagle on, the body waits for the
    # client's delayed ACK of the headers (about 40 ms on Linux) on every request.
    disable_nagle_algorithm = True

    def do_GET(self):
        time.sleep(self.delay)
        code = self.path.rsplit("=", 1)[-1]
        body = ("WResp02(PRODUTO %s)WResp03(1990)WResp04(OFERTA)" % code).encode("cp1252")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        global answered
        with answered_lock:
            answered += 1

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=20)
    parser.add_argument("--stats")
    options = parser.parse_args()
    Handler.delay = options.delay_ms / 1000.0

    class Server(http.server.ThreadingHTTPServer):
        # The default listen backlog of 5 drops connections when many open at once.
        request_queue_size = 128

    server = Server(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    sys.stdout.flush()
    if options.stats:
        threading.Thread(target=write_stats, args=(options.stats,), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
