#!/usr/bin/env python3
"""Reads the web console as its page does, for a load run: the status once a second and
every terminal's picture that changed since, for SECONDS seconds.

    bench/console_poll.py PORT SECONDS

Prints the requests made and the pictures fetched.
"""
import json
import sys
import time
import urllib.request

port, seconds = int(sys.argv[1]), float(sys.argv[2])
base = "http://127.0.0.1:%d" % port
seen = {}
requests = pictures = 0
end = time.time() + seconds
while time.time() < end:
    started = time.time()
    with urllib.request.urlopen(base + "/api/status", timeout=5) as response:
        status = json.load(response)
    requests += 1
    for t in status["terminals"]:
        if seen.get(t["slot"]) != t["changes"]:
            seen[t["slot"]] = t["changes"]
            with urllib.request.urlopen("%s/screen/%02d.png?v=%d" % (base, t["slot"], t["changes"]),
                                        timeout=5) as response:
                response.read()
            requests += 1
            pictures += 1
    time.sleep(max(0.0, 1.0 - (time.time() - started)))
print("console poll: %d requests, %d pictures" % (requests, pictures))
