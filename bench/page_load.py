#!/usr/bin/python3
"""The results page on a weak mobile link: prints figures, asserts nothing.

Starts sokuho-board on a loopback port with a fresh data folder, gives it the start list and the
first run of a race made by sokuho-sim, and loads the page in headless Chromium with the network
emulated by the DevTools protocol (Network.emulateNetworkConditions: by default 400 kbit/s each
way and a 400 ms round trip). Between the browser and the board sits a loopback relay that counts
the bytes on the wire both ways (headers, bodies, WebSocket frames), whatever served them.

- first load: a fresh browser profile each time; the time from navigation start until the first
  ranked row is on the page, and the bytes moved until the link is quiet;
- reload: the same page reloaded (its files revalidated from the browser's cache);
- updates: with the page open, the second run is sent line by line at the race's pace and the
  bytes moved are divided by the run's finishers (notices and the fetches they cause).

Two origins: `http://venue.test:PORT/`, a name that Chromium maps to 127.0.0.1
(--host-resolver-rules) and that, like a venue's address on plain http, is no secure origin, so
the page runs without its service worker; and `http://127.0.0.1:PORT/`, a secure origin to the
browser, as https is, where the service worker is registered after the first load (its own
fetches are counted by the relay but not slowed by the emulation, which does not reach workers).
The second run is measured on the venue's origin.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_rig as rig  # noqa: E402  the board, the relay and the browser of the page tests

RACE = rig.RACE
VENUE = "venue.test"

SHOWN_AT = """
new MutationObserver((changes, observer) => {
  if (document.querySelector('#ranked tr')) {
    window.__rankingShownAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {childList: true, subtree: true});
"""


def race_lines(sim, racers, workdir):
    log = os.path.join(workdir, "race.txt")
    subprocess.run([sim, "--fast", "--racers", str(racers), "--seed", "3", "--race", RACE,
                    "--base", "/", "--out", log], check=True, stdout=subprocess.DEVNULL)
    with open(log, "rb") as f:
        lines = [line.decode("cp932") for line in f.read().split(b"\r\n") if line]
    with open(os.path.join(workdir, "race-startlist.csv"), "rb") as f:
        return lines, f.read()


def send_line(board, line, stamp):
    board.get("zefa/" + line.lstrip("/") + "&send=" + stamp)


def wait_quiet(relay, quiet_seconds=1.5, most_seconds=30):
    """Until the relay has carried nothing for `quiet_seconds`."""
    last = relay.counts()
    still_since = time.monotonic()
    deadline = still_since + most_seconds
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = relay.counts()
        if now != last:
            last, still_since = now, time.monotonic()
        elif time.monotonic() - still_since >= quiet_seconds:
            return


class Measure:
    def __init__(self, relay):
        self.relay = relay
        self.start = relay.counts()

    def moved(self):
        down, up = self.relay.counts()
        return down - self.start[0], up - self.start[1]


def emulate(driver, args):
    bytes_per_second = args.kbit * 1000 / 8
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": args.rtt_ms, "downloadThroughput": bytes_per_second,
        "uploadThroughput": bytes_per_second})
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SHOWN_AT})


def shown_after(driver, load):
    measure = Measure(driver.relay)
    load()
    rig.wait_for(driver, 60, "the ranking shown",
                 lambda d: d.execute_script("return window.__rankingShownAt !== undefined"))
    shown_ms = driver.execute_script("return window.__rankingShownAt")
    requests = driver.execute_script("return performance.getEntriesByType('resource').length") + 1
    wait_quiet(driver.relay)
    down, up = measure.moved()
    return {"ms": shown_ms, "down": down, "up": up, "requests": requests}


def line(name, results):
    ms = statistics.median(r["ms"] for r in results)
    down = statistics.median(r["down"] for r in results)
    up = statistics.median(r["up"] for r in results)
    requests = statistics.median(r["requests"] for r in results)
    each = ", ".join(f"{r['ms'] / 1000:.2f}" for r in results)
    print(f"{name:<11} ranking shown {ms / 1000:5.2f} s (runs: {each})   "
          f"down {down / 1000:6.1f} kB   up {up / 1000:5.1f} kB   requests {requests:.0f}")


def run(args, workdir):
    lines, start_list = race_lines(args.sim, args.racers, workdir)
    board = rig.Board(args.board, os.path.join(workdir, "data"), extra=["--public-name", VENUE])
    relay = rig.LinkProxy(board.port)
    drivers = []
    try:
        board.put(f"api/races/{RACE}/start-list", start_list, "text/csv")
        board.put(f"api/races/{RACE}", '{"title": "第45回 市民スキー大会 大回転"}'.encode(),
                  "application/json")
        board.get(f"zefa/settaikai.php?tcode={RACE}&run=1&send=9:59:00")
        first_run = [x for x in lines if "run=1" in x]
        second_run = [x for x in lines if "run=2" in x]
        for x in first_run:
            send_line(board, x, "10:00:00")
        with urllib_open(board.base + f"api/races/{RACE}/runs/1") as answer:
            run1_json = len(answer.read())
        print(f"race: {args.racers} racers, run 1 sent whole ({len(first_run)} lines, its JSON "
              f"{run1_json / 1000:.1f} kB); network {args.kbit} kbit/s each way, "
              f"{args.rtt_ms} ms round trip")

        origins = [("venue", f"http://{VENUE}:{relay.port}/"), ("secure", relay.base())]
        for origin, address in origins if "load" in args.parts else []:
            first, again = [], []
            for i in range(args.runs):
                profile = os.path.join(workdir, f"profile-{origin}{i}")
                os.makedirs(profile)
                driver = rig.start_chromium(
                    args, profile, [f"--host-resolver-rules=MAP {VENUE} 127.0.0.1"])
                drivers.append(driver)
                driver.relay = relay
                emulate(driver, args)
                first.append(shown_after(driver, lambda: driver.get(address)))
                again.append(shown_after(driver, driver.refresh))
                driver.quit()
                drivers.remove(driver)
            print(f"{origin} origin ({address}):")
            line("first load", first)
            line("reload", again)
        if "updates" not in args.parts:
            return

        # The second run at the race's pace, a page on the venue's origin open and live.
        profile = os.path.join(workdir, "profile-updates")
        os.makedirs(profile)
        driver = rig.start_chromium(args, profile, [f"--host-resolver-rules=MAP {VENUE} 127.0.0.1"])
        drivers.append(driver)
        driver.relay = relay
        emulate(driver, args)
        driver.get(origins[0][1])
        rig.wait_for(driver, 30, "the page live",
                     lambda d: d.execute_script(
                         "return document.getElementById('link').textContent") == "ライブ")
        wait_quiet(relay)
        measure = Measure(relay)
        board.get(f"zefa/settaikai.php?tcode={RACE}&run=2&send=11:00:00")
        finishers = 0
        for x in second_run:
            time.sleep(args.pace)
            send_line(board, x, "11:00:00")
            finishers += "status=FINISH2" in x
        wait_quiet(relay, quiet_seconds=3)
        down, up = measure.moved()
        with urllib_open(board.base + f"api/races/{RACE}/runs/2") as answer:
            run2_json = len(answer.read())
        print(f"updates     second run: {len(second_run)} lines at one per {args.pace} s, "
              f"{finishers} finishers, its JSON at the end {run2_json / 1000:.1f} kB")
        print(f"            down {down / 1000:.1f} kB, up {up / 1000:.1f} kB: "
              f"{down / max(finishers, 1) / 1000:.2f} kB down per finisher per viewer, "
              f"{down / len(second_run) / 1000:.2f} kB per line")
    finally:
        for d in drivers:
            d.quit()
        relay.stop()
        board.stop()


def urllib_open(url):
    return rig.HTTP.open(url, timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--racers", type=int, default=60)
    parser.add_argument("--runs", type=int, default=3, help="first loads (and reloads)")
    parser.add_argument("--pace", type=float, default=1.2, help="seconds between two lines")
    parser.add_argument("--kbit", type=float, default=400)
    parser.add_argument("--rtt-ms", type=float, default=400)
    parser.add_argument("--parts", default="load,updates", help="load, updates or both")
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="page-bench-")
    try:
        run(args, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
