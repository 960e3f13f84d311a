#!/usr/bin/python3
"""The web console against a real headless plinvard and a real terminal connection.

    console_test.py PLINVARD metrics   the /metrics text parsed as Prometheus exposition
    console_test.py PLINVARD browser   headless chromium loads the live page and the report

The server runs from a temporary folder on free ports; a terminal connects from 127.0.0.5
and scans codes. The browser check exits 77 (a skip for ctest) with a message saying what
is missing when chromium, chromedriver or python3-selenium is not installed. With
PLINVARD_SCREENSHOTS naming a folder, the browser's screenshots are saved there.
"""
import fcntl
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
SCREEN = 1053
HEADER = b"\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024"
TRAILER = b"\x1b[4i"


def dots(command):
    """The 128x64 dots of a bitmap command as rows of 0 and 1 (1: a dark dot)."""
    assert len(command) == SCREEN and command.startswith(HEADER) and command.endswith(TRAILER)
    data = command[len(HEADER):len(HEADER) + 1024]
    return [[(data[(y // 8) * 128 + x] >> (y % 8)) & 1 for x in range(128)] for y in range(64)]


CLAIMS = "/tmp/plinvard-test-ports"


def free_port():
    """A free port below the system's range for port 0, claimed for 60 s in CLAIMS as the C++
    tests' FreePort claims its ports, so that no other test program takes it meanwhile."""
    os.makedirs(CLAIMS, mode=0o777, exist_ok=True)
    for _ in range(1000):
        port = random.randrange(20000, 32000)
        with socket.socket() as probe:
            try:
                probe.bind(("0.0.0.0", port))
            except OSError:
                continue
        with open(os.path.join(CLAIMS, str(port)), "a+") as claim:
            fcntl.flock(claim, fcntl.LOCK_EX)
            status = os.fstat(claim.fileno())
            if status.st_size > 0 and time.time() - status.st_mtime < 60:
                continue
            claim.truncate(0)
            claim.write("1")
            claim.flush()
            os.utime(claim.fileno())
            return port
    raise SystemExit("no free port")


class Server:
    def __init__(self, plinvard):
        self.folder = tempfile.mkdtemp(prefix="plinvard-console-")
        exe = os.path.join(self.folder, "plinvard")
        shutil.copy(plinvard, exe)
        table = os.path.join(self.folder, "produtos.txt")
        with open(table, "wb") as f:
            f.write(b"7891;ARROZ TIPO 1 5KG;1990;OFERTA\r\n")
        with open(os.path.join(self.folder, "Configuracao.ini"), "wb") as f:
            f.write(("[Programa]\r\nPorta=%d\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=%s\r\n"
                     "[Mensagem]\r\nConsulta=600\r\nStandby=600\r\n[Console]\r\nPorta=%d\r\n"
                     % (free_port(), table, free_port())).encode())
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen([exe, "--headless"], cwd=self.folder, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = b""
        deadline = time.time() + 30
        while b"Listening for terminals" not in out:
            line = self.process.stdout.readline()
            if not line or time.time() > deadline:
                raise SystemExit("plinvard did not start:\n" + out.decode(errors="replace"))
            out += line
        console = re.search(rb"Console: listening on port (\d+)", out)
        terminals = re.search(rb"Listening for terminals on port (\d+)", out)
        if not console:
            raise SystemExit("the console did not start:\n" + out.decode(errors="replace"))
        self.console = int(console.group(1))
        self.port = int(terminals.group(1))

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.console, path)

    def get(self, path):
        with urllib.request.urlopen(self.url(path), timeout=10) as response:
            return response.read()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)
        shutil.rmtree(self.folder, ignore_errors=True)


class Terminal:
    def __init__(self, port, address="127.0.0.5"):
        self.socket = socket.socket()
        self.socket.bind((address, 0))
        self.socket.connect(("127.0.0.1", port))
        self.socket.settimeout(10)
        self.take(29)  # clear screen and greeting

    def take(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise SystemExit("the server closed the terminal's connection")
            data += chunk
        return data

    def scan(self, code):
        self.socket.sendall(code.encode() + b"\r")
        return self.take(SCREEN)


def check(condition, what):
    if not condition:
        raise SystemExit("FAILED: " + what)


def metrics(server):
    from prometheus_client.parser import text_string_to_metric_families
    terminal = Terminal(server.port)
    terminal.scan("7891")
    terminal.scan("4242")
    terminal.scan("4242")
    text = server.get("/metrics").decode()
    families = {f.name: f for f in text_string_to_metric_families(text)}
    for name, kind in [("plinvard_answers", "counter"), ("plinvard_answer_seconds", "histogram"),
                       ("plinvard_terminals_connected", "gauge"), ("plinvard_listening", "gauge"),
                       ("plinvard_table_index_lines", "gauge"),
                       ("plinvard_querylog_rows_pending", "gauge")]:
        check(name in families, "family %s in:\n%s" % (name, text))
        check(families[name].type == kind, "%s is a %s" % (name, kind))
    answers = {(s.labels["system"], s.labels["outcome"]): s.value
               for s in families["plinvard_answers"].samples if s.name.endswith("_total")}
    check(answers[("table", "found")] == 1, "one found answer: %s" % answers)
    check(answers[("table", "not_found")] == 2, "two not-found answers: %s" % answers)
    check(len(answers) == 20, "every system and outcome has its series")
    histogram = families["plinvard_answer_seconds"].samples
    buckets = [(float(s.labels["le"]), s.value) for s in histogram if s.name.endswith("_bucket")]
    check(buckets == sorted(buckets), "buckets ascending and cumulative: %s" % buckets)
    count = [s.value for s in histogram if s.name.endswith("_count")][0]
    check(buckets[-1] == (float("inf"), 3.0) and count == 3, "three answers timed")
    connected = families["plinvard_terminals_connected"].samples[0].value
    check(connected == 1, "one terminal connected: %s" % connected)
    print("metrics: %d families parsed" % len(families))


def browser_missing():
    missing = [p for p in ("chromium", "chromedriver") if shutil.which(p) is None]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    return missing


def browser(server):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    shots = os.environ.get("PLINVARD_SCREENSHOTS")
    profile = tempfile.mkdtemp(prefix="plinvard-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1024,768"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        terminal = Terminal(server.port)
        first = terminal.scan("7891")
        driver.get(server.url("/"))
        wait = WebDriverWait(driver, 15)
        # The browser's own decoding of the picture it shows, as rows of 0 and 1.
        shown = """
            const img = document.querySelector('#slot-00 img');
            if (!img || !img.complete || img.naturalWidth !== 128) return null;
            const canvas = document.createElement('canvas');
            canvas.width = 128; canvas.height = 64;
            const context = canvas.getContext('2d');
            context.drawImage(img, 0, 0);
            const pixels = context.getImageData(0, 0, 128, 64).data;
            const rows = [];
            for (let y = 0; y < 64; ++y) {
              const row = [];
              for (let x = 0; x < 128; ++x) row.push(pixels[(y * 128 + x) * 4] < 128 ? 1 : 0);
              rows.push(row);
            }
            return {changes: Number(img.dataset.changes), rows};
        """
        wait.until(lambda d: (d.execute_script(shown) or {}).get("rows") == dots(first))
        check("127.0.0.5" in driver.find_element(By.CSS_SELECTOR, "#slot-00 .state").text,
              "the tile names the terminal's address")
        check("7891" in driver.find_element(By.CSS_SELECTOR, "#slot-00 .answer").text,
              "the tile names the last code")
        check("Listening on port %d" % server.port in driver.find_element(By.ID, "status").text,
              "the status line")
        check("00 - 127.0.0.5" in driver.find_element(By.ID, "log").text, "the connection log")
        before = driver.execute_script(shown)["changes"]
        if shots:
            driver.save_screenshot(os.path.join(shots, "console-live-found.png"))
        second = terminal.scan("4242")
        check(second != first, "the not-found screen differs from the found one")
        # The page updates by itself, without a reload.
        wait.until(lambda d: (d.execute_script(shown) or {}).get("rows") == dots(second))
        check(driver.execute_script(shown)["changes"] > before, "a new picture was fetched")
        check("4242" in driver.find_element(By.CSS_SELECTOR, "#slot-00 .answer").text,
              "the tile follows the scan")
        if shots:
            driver.save_screenshot(os.path.join(shots, "console-live.png"))
        time.sleep(1.5)  # the query log writes its rows once a second
        driver.get(server.url("/report"))
        wait.until(lambda d: d.execute_script("return document.body.dataset.loaded") == "7")
        rows = [r.text for r in driver.find_elements(By.CSS_SELECTOR, "#notfound tbody tr")]
        check(any(r.startswith("4242 1 ") for r in rows), "the report lists 4242: %s" % rows)
        bars = driver.find_elements(By.CSS_SELECTOR, "#chart rect.notfound")
        check(len(bars) == 1, "one hour with a not-found code in the chart")
        csv = server.get("/report.csv?table=notfound&days=7").decode()
        check(csv.startswith("codigo,vezes,ultima\r\n4242,1,"), "the CSV: %r" % csv)
        if shots:
            driver.save_screenshot(os.path.join(shots, "console-report.png"))
        print("browser: live page and report checked")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


def main():
    plinvard, mode = sys.argv[1], sys.argv[2]
    if mode == "browser" and browser_missing():
        print("SKIPPED: the browser test needs %s (Debian packages chromium, chromium-driver, "
              "python3-selenium; scripts/install-deps.sh installs them)"
              % ", ".join(browser_missing()))
        return SKIP
    server = Server(plinvard)
    try:
        return metrics(server) or 0 if mode == "metrics" else browser(server)
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
