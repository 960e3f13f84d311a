#!/usr/bin/env python3
"""One terminal that floods a plinvard with codes and never reads its answers: from a
loopback address of its own it writes BYTES (by default CR, each one a code) in 32 KB
writes for SECONDS, then closes. Prints how many bytes it wrote.

    python3 bench/flood_terminal.py --port P [--seconds 10] [--from 127.0.0.250] [--bytes '\\r']

With --code CODE it asks CODE again and again instead, each time after the answer screen of
the one before (or 30 s), as a terminal whose every code reaches a hostile web server.
"""
import argparse
import socket
import time


SCREEN_BYTES = 1053


def ask_again(options):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((options.source, 0))
    s.connect((options.host, options.port))
    s.settimeout(0.5)
    try:
        while s.recv(65536):  # the greeting
            pass
    except socket.timeout:
        pass
    asked = answered = 0
    end = time.monotonic() + options.seconds
    while time.monotonic() < end:
        s.sendall(options.code.encode("latin-1") + b"\r")
        asked += 1
        got = 0
        wait_until = min(end, time.monotonic() + 30)
        while got < SCREEN_BYTES and time.monotonic() < wait_until:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                break
            got += len(chunk)
        answered += got >= SCREEN_BYTES
    s.close()
    print("hostile terminal: code %s asked %d times, %d answered, in %.0f s from %s" %
          (options.code, asked, answered, options.seconds, options.source))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--from", dest="source", default="127.0.0.250")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--bytes", default="\\r", help="the pattern, with \\r escapes")
    parser.add_argument("--code")
    options = parser.parse_args()
    if options.code:
        ask_again(options)
        return
    pattern = options.bytes.encode("latin-1").decode("unicode_escape").encode("latin-1")
    block = (pattern * (32768 // len(pattern) + 1))[:32768]

    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((options.source, 0))
    s.connect((options.host, options.port))
    s.settimeout(0.2)
    written = 0
    end = time.monotonic() + options.seconds
    while time.monotonic() < end:
        try:
            written += s.send(block)
        except socket.timeout:
            pass  # the server reads no faster: keep pushing until the time is up
        except OSError:
            break  # closed by the server
    s.close()
    print("flood: %d bytes (%d codes) in %.0f s from %s" %
          (written, written // len(pattern), options.seconds, options.source))


if __name__ == "__main__":
    main()
