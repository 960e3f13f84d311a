#!/usr/bin/env python3
"""Product page server for the web search benchmark: every GET sleeps --delay-ms, then
answers a found page for its code. Threaded, so requests wait side by side.

    python3 bench/web_server.py --port 0 [--delay-ms 20]   # prints the chosen port
"""
import argparse
import http.server
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    delay = 0.02

    def do_GET(self):
        time.sleep(self.delay)
        code = self.path.rsplit("=", 1)[-1]
        body = ("WResp02(PRODUTO %s)WResp03(1990)WResp04(OFERTA)" % code).encode("cp1252")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=20)
    options = parser.parse_args()
    Handler.delay = options.delay_ms / 1000.0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
