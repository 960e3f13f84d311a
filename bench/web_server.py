#!/usr/bin/env python3
"""Product page server for the web search benchmark: every GET waits --delay-ms, then
answers a found page for its code. Connections are kept alive (HTTP/1.1) unless the client
asks for "Connection: close". One thread runs every connection (asyncio): requests wait side
by side, and with no delay a page goes out as soon as its request is read, with no thread
switch (a thread per connection under the interpreter's lock answered about 4,000 pages a
second; this serves several times that). The hostile modes run a thread per connection.

    python3 bench/web_server.py --port 0 [--delay-ms 20] [--stats FILE]   # prints the chosen port

With --stats, every second appends "UNIX_TIME REQUESTS" (the requests answered in that second)
to FILE, so the server's own rate can be read beside the client's.

With --hostile MODE the server misbehaves, for the code 999 only (other codes get their page):
  endless-headers  header lines without end, as fast as the client reads them
  big-body         a body of --body-mb megabytes (1024) with its Content-Length
  endless-body     a body without length that never ends
  endless-chunked  chunks that never end
  cookies          every answer (every code) sets a new 4 KB cookie
"""
import argparse
import asyncio
import http.server
import socket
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


HOSTILE_SECONDS = 120  # a hostile answer ends by itself after this long


def stream(wfile, first, filler):
    """Writes first, then filler again and again until the client goes away."""
    end = time.monotonic() + HOSTILE_SECONDS
    try:
        wfile.write(first)
        while time.monotonic() < end:
            wfile.write(filler)
    except OSError:
        pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    delay = 0.02
    hostile = None
    body_mb = 1024
    cookies = 0
    cookies_lock = threading.Lock()
    # Headers and body go out in two writes; with Nagle on, the body waits for the
    # client's delayed ACK of the headers (about 40 ms on Linux) on every request.
    disable_nagle_algorithm = True

    def hostile_answer(self):
        block = b"a" * 65536
        self.close_connection = True
        if self.hostile == "endless-headers":
            stream(self.wfile, b"HTTP/1.1 200 OK\r\n",
                   b"".join(b"X-Filler-%d: %s\r\n" % (i, b"a" * 90) for i in range(600)))
        elif self.hostile == "big-body":
            size = self.body_mb * 1024 * 1024
            head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % size
            try:
                self.wfile.write(head)
                for _ in range(size // len(block)):
                    self.wfile.write(block)
            except OSError:
                pass
        elif self.hostile == "endless-body":
            stream(self.wfile, b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", block)
        elif self.hostile == "endless-chunked":
            stream(self.wfile, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                   b"%x\r\n%s\r\n" % (len(block), block))

    def do_GET(self):
        time.sleep(self.delay)
        code = self.path.rsplit("=", 1)[-1]
        if self.hostile not in (None, "cookies") and code == "999":
            self.hostile_answer()
            return
        body = ("WResp02(PRODUTO %s)WResp03(1990)WResp04(OFERTA)" % code).encode("cp1252")
        self.send_response(200)
        if self.hostile == "cookies":
            with Handler.cookies_lock:
                Handler.cookies += 1
                number = Handler.cookies
            self.send_header("Set-Cookie", "c%d=%s; Path=/" % (number, "v" * 4000))
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        global answered
        with answered_lock:
            answered += 1

    def log_message(self, *args):
        pass


def page(code):
    body = ("WResp02(PRODUTO %s)WResp03(1990)WResp04(OFERTA)" % code).encode("cp1252")
    return (b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n"
            % len(body)) + body


class Pages(asyncio.Protocol):
    """One connection: each request head read is answered with its code's page, in order."""
    delay = 0.0

    def connection_made(self, transport):
        self.transport = transport
        self.buffer = b""
        self.closing = False
        sock = transport.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def data_received(self, data):
        self.buffer += data
        while not self.closing:
            end = self.buffer.find(b"\r\n\r\n")
            if end < 0:
                break
            head, self.buffer = self.buffer[:end], self.buffer[end + 4:]
            first, _, rest = head.partition(b"\r\n")
            parts = first.split(b" ")
            path = parts[1].decode("latin-1") if len(parts) > 1 else "/"
            close = parts[-1] != b"HTTP/1.1" or b"connection: close" in rest.lower()
            self.closing = close
            answer = page(path.rsplit("=", 1)[-1])
            if self.delay > 0:
                asyncio.get_running_loop().call_later(self.delay, self.send, answer, close)
            else:
                self.send(answer, close)

    def send(self, answer, close):
        global answered
        if self.transport.is_closing():
            return
        self.transport.write(answer)
        with answered_lock:
            answered += 1
        if close:
            self.transport.close()


def serve_pages(port, delay, announce):
    async def run():
        Pages.delay = delay
        server = await asyncio.get_running_loop().create_server(
            Pages, "127.0.0.1", port, backlog=128)
        announce(server.sockets[0].getsockname()[1])
        await server.serve_forever()
    asyncio.run(run())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=20)
    parser.add_argument("--stats")
    parser.add_argument("--hostile", choices=["endless-headers", "big-body", "endless-body",
                                              "endless-chunked", "cookies"])
    parser.add_argument("--body-mb", type=int, default=1024)
    options = parser.parse_args()
    Handler.delay = options.delay_ms / 1000.0
    Handler.hostile = options.hostile
    Handler.body_mb = options.body_mb

    def announce(port):
        print(port, flush=True)
        if options.stats:
            threading.Thread(target=write_stats, args=(options.stats,), daemon=True).start()

    if options.hostile is None:
        serve_pages(options.port, options.delay_ms / 1000.0, announce)
        return

    class Server(http.server.ThreadingHTTPServer):
        # The default listen backlog of 5 drops connections when many open at once.
        request_queue_size = 128

    server = Server(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    announce(server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
