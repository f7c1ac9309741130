#!/usr/bin/python3
"""Pictures of the results page in the middle of a race (not a test).

Starts sokuho-board on a loopback port with a fresh data folder, sends it the first part of a
simulated alpine race made by sokuho-sim (all but the last lines a minute early, so that only
the last changes are marked as recent), a text message, run 1 posted (unofficial, with a DSQ
after posting), and saves what headless Chromium shows at desktop, phone and big-screen sizes,
the first run's posted results and the second run's start order among them; then, at desktop and
phone sizes, the page through a relay that stalls (the data marked stale), reloaded with the relay
down (offline, from the service worker's copy), and with 100-character names in the cards and
rows:

    tests/web/page_screenshots.py --board build/sokuho-board --sim build/sokuho-sim \
        --out docs/screenshots
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_rig import CHROMIUM_FLAGS, Board, LinkProxy, wait_for  # noqa: E402

SHOW_START_ORDER = "document.querySelector('#run-choice button[data-order]').click();"
SHOTS = [  # name, viewport width and height, a phone?, query, a script run on the page
    ("board-desktop.png", 1280, 800, False, "", None),
    ("board-phone.png", 390, 844, True, "", None),
    ("board-screen.png", 1920, 1080, False, "?screen=1", None),
    ("board-admin.png", 1280, 900, False, "admin", None),
    ("board-run1-unofficial.png", 1280, 800, False, "#AL2026121501/1", None),
    ("board-run1-unofficial-phone.png", 390, 844, True, "#AL2026121501/1", None),
    ("board-start-order.png", 1280, 800, False, "#AL2026121501/1", SHOW_START_ORDER),
    ("board-start-order-phone.png", 390, 844, True, "#AL2026121501/1", SHOW_START_ORDER),
]
SIZES = [("desktop", 1280, 800, False), ("phone", 390, 844, True)]
RACE = "AL2026121501"
LONG_NAME = ("Wolfeschlegelsteinhausenbergerdorff" * 3)[:100]
LONG_TEAM = ("Skiklubbenfjellvandrerforeningen" * 4)[:100]


def shown_mark(driver):
    return driver.execute_script(
        "const m = document.getElementById('data-mark'); return m.hidden ? '' : m.textContent;")


def stale_and_offline(driver, board, out):
    relay = LinkProxy(board.port)
    try:
        for size, width, height, phone in SIZES:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
            relay.flow()
            driver.get(relay.base() + "?stale=4")
            wait_for(driver, 20, "the service worker's copy", lambda d: d.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "caches.match(new URL(arguments[0], location.href).href)"
                ".then(c => done(!!c && !!navigator.serviceWorker.controller), () => done(false));",
                f"api/races/{RACE}/runs/2"))
            relay.stall()
            wait_for(driver, 20, "the stale mark", lambda d: shown_mark(d) == "更新停止")
            driver.save_screenshot(os.path.join(out, f"board-{size}-stale.png"))
            relay.down()
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            driver.refresh()
            wait_for(driver, 20, "the offline mark",
                     lambda d: shown_mark(d).startswith("オフライン")
                     and d.execute_script("return document.querySelectorAll('#ranked tr').length"))
            time.sleep(1)
            driver.save_screenshot(os.path.join(out, f"board-{size}-offline.png"))
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    finally:
        relay.stop()


# The next starter, the first on course and two ranked racers get names of 100 characters.
def long_names(driver, board, start_list, out):
    with board.opener.open(board.base + f"api/races/{RACE}/runs/2", timeout=10) as answer:
        run = json.load(answer)
    bibs = {int(run["next"])} | {int(e["bib"]) for e in run["onCourse"][:1]} | {
        int(r["bib"]) for r in run["ranked"][:2]}
    rows = start_list.decode("cp932").split("\r\n")
    for i, row in enumerate(rows[1:], 1):
        cells = row.split(",")
        if cells[0].isdigit() and int(cells[0]) in bibs:
            cells[1], cells[3] = LONG_NAME, LONG_TEAM
            rows[i] = ",".join(cells)
    board.put(f"api/races/{RACE}/start-list", "\r\n".join(rows).encode("utf-8"), "text/csv")
    for size, width, height, phone in SIZES:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
        driver.get(board.base)
        time.sleep(3)
        driver.save_screenshot(os.path.join(out, f"board-{size}-long-names.png"))


# The race's log lines, and the start list the simulator writes beside the log.
def race_lines(sim, workdir):
    log = os.path.join(workdir, "race.txt")
    subprocess.run([sim, "--fast", "--racers", "24", "--seed", "3", "--race", "AL2026121501",
                    "--base", "/", "--out", log], check=True, stdout=subprocess.DEVNULL)
    with open(log, "rb") as f:
        lines = [line.decode("cp932") for line in f.read().split(b"\r\n") if line]
    with open(os.path.join(workdir, "race-startlist.csv"), "rb") as f:
        return lines, f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    args = parser.parse_args()

    workdir = tempfile.mkdtemp(prefix="board-shots-")
    board = Board(args.board, os.path.join(workdir, "data"))
    driver = None
    try:
        lines, start_list = race_lines(args.sim, workdir)
        board.put("api/races/AL2026121501/start-list", start_list, "text/csv")
        board.put("api/races/AL2026121501", '{"title": "第45回 市民スキー大会 大回転"}'.encode(),
                  "application/json")
        # Up to the middle of the second run: the first run whole, a few on course in the second.
        run2 = [i for i, line in enumerate(lines) if "run=2" in line]
        stop = run2[len(run2) * 2 // 3]
        board.get("zefa/settaikai.php?tcode=AL2026121501&run=2&send=12:59:00")
        for line in lines[:stop - 4]:
            board.get("zefa/" + line.lstrip("/") + "&send=13:00:00")
        board.message("2本目終了後、表彰式は14時からスタートハウス前で行います。")
        # Run 1 posted, then a disqualification after posting: the row is marked.
        board.put("api/races/AL2026121501/runs/1/phase", b'{"phase": "unofficial"}',
                  "application/json")
        dsq = next(line for line in lines if "run=1" in line and "status=FINISH1" in line)
        bib = dsq.split("zek=")[1].split("&")[0]
        board.get(f"zefa/pravelon.php?tcode=AL2026121501&zek={bib}&status=DNQRF-1&run=1"
                  "&send=13:05:00")
        time.sleep(61)  # what came before is no longer "recent" on the page
        for line in lines[stop - 4:stop]:
            board.get("zefa/" + line.lstrip("/") + "&send=13:20:00")

        options = webdriver.ChromeOptions()
        options.binary_location = args.chromium
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument("--hide-scrollbars")
        options.add_argument("--user-data-dir=" + os.path.join(workdir, "chromium"))
        driver = webdriver.Chrome(options=options, service=Service(args.chromedriver))
        os.makedirs(args.out, exist_ok=True)
        for name, width, height, phone, query, script in SHOTS:
            # The viewport itself at the size, not the window around it.
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
            driver.get(board.base + query)
            time.sleep(3)
            if script:
                driver.execute_script(script)
                time.sleep(2)
            driver.save_screenshot(os.path.join(args.out, name))
            print(os.path.join(args.out, name))
        stale_and_offline(driver, board, args.out)
        long_names(driver, board, start_list, args.out)
    finally:
        if driver is not None:
            driver.quit()
        board.stop()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
