"""The rig of the page tests: the board, the race they send, headless Chromium, the waits and
the run that stops everything it started on every way out.

The board is started on a loopback port of its own choosing with a fresh data folder; reports are
sent the way the uploader sends them. Only loopback, bounded in time.
"""

import argparse
import ctypes
import os
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

RACE = "AL2026121501"
PUSH_SECONDS = 1.0

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-proxy-server", "--disable-extensions", "--window-size=1280,800",
]

# Only loopback, and never through a proxy from the environment.
HTTP = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def die_with_parent():
    # The board goes when this script goes, even if the script is killed outright.
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Board:
    def __init__(self, program, data, extra=(), opener=HTTP):
        self.opener = opener
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0", "--data", data, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            preexec_fn=die_with_parent)
        self.output = []
        lines = queue.Queue()

        def read():
            for line in self.process.stdout:
                self.output.append(line)
                lines.put(line)

        threading.Thread(target=read, daemon=True).start()
        deadline = time.monotonic() + 20
        self.base = None
        while self.base is None:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise Failure("the board did not say where it listens:\n" + "".join(self.output))
            try:
                line = lines.get(timeout=left)
            except queue.Empty:
                continue
            m = re.search(r"listening on (https?://127\.0\.0\.1:(\d+)/)", line)
            if m:
                self.base = m.group(1)
                self.port = int(m.group(2))

    def get(self, target):
        # As the uploader's navigator sends a log line: the blanks of the time texts escaped.
        url = self.base + target.replace(" ", "%20")
        with self.opener.open(url, timeout=10) as answer:
            check(answer.status == 200, f"{target}: answered {answer.status}")

    def report(self, query, stamp="10:00:00"):
        self.get(f"zefa/pravelon.php?tcode={RACE}&{query}&send={stamp}")

    def put(self, path, body, content_type):
        request = urllib.request.Request(self.base + path, data=body, method="PUT",
                                         headers={"Content-Type": content_type})
        with HTTP.open(request, timeout=10) as answer:
            check(answer.status == 200, f"PUT {path}: answered {answer.status}")

    def message(self, text):
        boundary = "--------121526100000000"
        body = (f"--{boundary}\r\n"
                'Content-Disposition: form-data; name="fl"; filename="upfaileMG.txt"\r\n'
                "Content-Type: FILE\r\n\r\n").encode("ascii")
        body += text.encode("cp932") + b"\r\n\r\n" + f"--{boundary}--\r\n".encode("ascii")
        request = urllib.request.Request(
            self.base + "zefa/KivratTextMSG.php?send=10:00:00", data=body, method="POST",
            headers={"Content-Type": "multipart/form-data; boundary=" + boundary})
        with self.opener.open(request, timeout=10) as answer:
            check(answer.status == 200, f"message: answered {answer.status}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class LinkProxy:
    """A loopback relay between the browser and the board, standing for the path in between: it
    counts the bytes it carries each way; it can stall (hold every byte both ways while keeping
    the connections, as a mobile path or a proxy that silently dropped them), and go down (reset
    every connection and refuse new ones, as a phone without network). With `beat_seconds` it
    adds a `{"topic": "beat"}` text frame at a frame boundary to each /live stream that flows, as
    a board with heartbeats sends it. Only 127.0.0.1, on a port of its own."""

    BEAT = b'{"topic": "beat"}'

    def __init__(self, target_port, beat_seconds=None):
        self.target_port = target_port
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.flowing = threading.Event()
        self.flowing.set()
        self.lock = threading.Lock()
        self.is_down = False
        self.closed = False
        self.sockets = []
        self.live_streams = []  # (browser socket, its send lock) of each /live past its head
        self.bytes_down = 0     # board to browser
        self.bytes_up = 0
        threading.Thread(target=self._accept, daemon=True).start()
        if beat_seconds:
            threading.Thread(target=self._beat, args=(beat_seconds,), daemon=True).start()

    def base(self, scheme="http"):
        return f"{scheme}://127.0.0.1:{self.port}/"

    def counts(self):
        with self.lock:
            return self.bytes_down, self.bytes_up

    def stall(self):
        self.flowing.clear()

    def flow(self):
        self.is_down = False
        self.flowing.set()

    def down(self):
        self.is_down = True
        with self.lock:
            doomed, self.sockets, self.live_streams = self.sockets, [], []
        for s in doomed:
            self._reset(s)
        self.flowing.set()  # the pumps of the closed sockets end

    def stop(self):
        self.closed = True
        self.listener.close()
        self.down()

    @staticmethod
    def _reset(s):
        try:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()
        except OSError:
            pass

    def _accept(self):
        while not self.closed:
            try:
                browser, _ = self.listener.accept()
            except OSError:
                return
            if self.is_down:
                self._reset(browser)
                continue
            try:
                board = socket.create_connection(("127.0.0.1", self.target_port), timeout=5)
                board.settimeout(None)
            except OSError:
                self._reset(browser)
                continue
            with self.lock:
                self.sockets += [browser, board]
            send_lock = threading.Lock()
            threading.Thread(target=self._pump_up, args=(browser, board, send_lock),
                             daemon=True).start()

    def _pump_up(self, browser, board, send_lock):
        first = True
        while True:
            try:
                data = browser.recv(65536)
            except OSError:
                data = b""
            if first:
                first = False
                # The board's side of the connection, framed when it is the page's /live.
                live = data.startswith(b"GET /live ")
                threading.Thread(target=self._pump_down, args=(board, browser, send_lock, live),
                                 daemon=True).start()
            self.flowing.wait()
            if not data or not self._send(board, data, None, up=True):
                for s in (browser, board):
                    self._reset(s)
                return

    def _send(self, to, data, send_lock, up=False):
        try:
            if send_lock:
                with send_lock:
                    to.sendall(data)
            else:
                to.sendall(data)
        except OSError:
            return False
        with self.lock:
            if up:
                self.bytes_up += len(data)
            else:
                self.bytes_down += len(data)
        return True

    def _pump_down(self, board, browser, send_lock, live):
        pending = b""
        in_frames = False
        while True:
            try:
                data = board.recv(65536)
            except OSError:
                data = b""
            self.flowing.wait()
            if not data:
                for s in (browser, board):
                    self._reset(s)
                return
            if not live:
                if not self._send(browser, data, send_lock):
                    return
                continue
            # Whole frames only, so that a beat never lands inside one.
            pending += data
            if not in_frames:
                head_end = pending.find(b"\r\n\r\n")
                if head_end < 0:
                    continue
                head, pending = pending[:head_end + 4], pending[head_end + 4:]
                if not self._send(browser, head, send_lock):
                    return
                in_frames = True
                with self.lock:
                    self.live_streams.append((browser, send_lock))
            while True:
                size = self._frame_size(pending)
                if size is None or size > len(pending):
                    break
                frame, pending = pending[:size], pending[size:]
                if not self._send(browser, frame, send_lock):
                    return

    @staticmethod
    def _frame_size(data):
        if len(data) < 2:
            return None
        length = data[1] & 0x7F
        if length == 126:
            return None if len(data) < 4 else 4 + struct.unpack(">H", data[2:4])[0]
        if length == 127:
            return None if len(data) < 10 else 10 + struct.unpack(">Q", data[2:10])[0]
        return 2 + length

    def _beat(self, seconds):
        frame = bytes([0x81, len(self.BEAT)]) + self.BEAT
        while not self.closed:
            time.sleep(seconds)
            if not self.flowing.is_set():
                continue
            with self.lock:
                streams = list(self.live_streams)
            for browser, send_lock in streams:
                self._send(browser, frame, send_lock)


def finish1(bib, time_text):
    compact = time_text.rjust(8)
    minutes, rest = time_text.split(":") if ":" in time_text else ("0", time_text)
    long_text = f"00:{int(minutes):02d}:{float(rest):05.2f}"
    return (f"zek={bib}&st1={compact}&st2=&ttime={compact}&fl=F&timeod={long_text}"
            f"&altime=10:00:00.0000&run=1&status=FINISH1")


def send_race(board):
    board.get(f"zefa/settaikai.php?tcode={RACE}&run=1&send=9:59:00")
    finishes = {"001": "1:21.77", "002": "1:24.16", "003": "1:02.62", "005": "1:10.37",
                "006": "1:10.37", "008": "1:15.00"}
    for bib in ["001", "002", "003", "004", "005", "006", "008"]:
        board.report(f"zek={bib}&status=NEXTSTN&run=1")
        board.report(f"zek={bib}&status=START-1&run=1")
        if bib in finishes:
            board.report(finish1(bib, finishes[bib]))
    board.report("zek=004&status=DNFIN-1&run=1")
    board.report("zek=007&status=DNSTT-1&run=1")
    board.report("zek=008&status=DNQRF-1&run=1")  # the jury's decision after the finish


# The cells of each row but the follow star's.
def cell_texts(driver, selector):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll(arguments[0])).map("
        "tr => Array.from(tr.cells).filter(td => !td.classList.contains('col-follow'))"
        ".map(td => td.textContent.trim()));", selector)


# Rank, bib, time(s), behind of each ranked row (the name apart).
def ranking(driver):
    return [row[:2] + row[3:] for row in cell_texts(driver, "#ranked tr")]


def wait_for(driver, seconds, what, predicate):
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.05).until(lambda d: predicate(d))
    except TimeoutException:
        raise Failure(f"after {seconds} s still not: {what}") from None


def start_chromium(args, workdir, extra_flags=()):
    options = webdriver.ChromeOptions()
    options.binary_location = args.chromium
    for flag in [*CHROMIUM_FLAGS, *extra_flags]:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + os.path.join(workdir, "chromium"))
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(args.chromedriver, log_path=os.path.join(workdir, "driver.log"))
    driver = webdriver.Chrome(options=options, service=service)
    driver.set_page_load_timeout(20)
    driver.set_script_timeout(10)
    return driver


class BrowserRun:
    """One test's run against a board: the browser it starts, and on every way out the browser
    quit and the board stopped, after the board's output when the run failed."""

    def __init__(self, board):
        self.board = board
        self.driver = None

    def start_chromium(self, args, workdir, extra_flags=()):
        self.driver = start_chromium(args, workdir, extra_flags)
        return self.driver

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        try:
            if kind is not None and issubclass(kind, Exception):
                sys.stdout.write("board output:\n" + "".join(self.board.output))
        finally:
            try:
                if self.driver is not None:
                    self.driver.quit()
            finally:
                self.board.stop()
        return False


def check_finish_pushed(driver, board, leaders):
    """A finish of bib 009 in 59.99 sent while the page is open shows within PUSH_SECONDS as the
    ranking's first rows `leaders`: pushed, not polled (the poll is every 5 s), and without a
    reload (a mark set on the page now would be gone)."""
    driver.execute_script("window.__stillTheSamePage = true;")
    board.report(finish1("009", "59.99"))
    wait_for(driver, PUSH_SECONDS, "bib 009 leads the ranking",
             lambda d: ranking(d)[:len(leaders)] == leaders)
    check(driver.execute_script("return window.__stillTheSamePage === true;"),
          "the page was reloaded")


def check_no_browser_errors(driver, network_down=False):
    """No error in the browser's log since the last look (a Content-Security-Policy violation
    would be one); after a check that took the network away, its failed connections apart."""
    errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"
              and not (network_down and e.get("source") == "network")]
    check(not errors, "the browser reported errors: " + repr(errors))


def main(run_test, description, seconds):
    """Runs run_test(args, workdir) with the command line's programs and a fresh folder, bounded
    by `seconds` of alarm; 0 when it passed, 1 with the failure printed when it did not."""
    parser = argparse.ArgumentParser(description=description.splitlines()[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    args = parser.parse_args()

    def give_up(signum, frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, give_up)
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(seconds)
    workdir = tempfile.mkdtemp(prefix="board-page-test-")
    try:
        run_test(args, workdir)
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    finally:
        signal.alarm(0)
        shutil.rmtree(workdir, ignore_errors=True)
    return 0

