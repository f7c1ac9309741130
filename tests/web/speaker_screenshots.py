#!/usr/bin/python3
"""Pictures of the announcer's view, the printable results and the page's finish flash in the
middle of a race (not a test).

Starts sokuho-board on a loopback port with a fresh data folder, sends it a simulated alpine race
made by sokuho-sim up to the middle of the second run (its start list given notes for a few
racers), run 1 posted, and saves: /speaker in the middle of run 1 and of run 2 at tablet
(1024x768) and in run 2 at laptop (1440x900) size, the
page at phone size the moment a racer finishes, and the printable results of run 1 and of run 2
by category and the spectators' poster as PNG pages of the PDF Chromium prints, and /admin with
the poster's code:

    tests/web/speaker_screenshots.py --board build/src/board/http/sokuho-board \
        --sim build/sokuho-sim --out docs/screenshots
"""

import argparse
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_rig import CHROMIUM_FLAGS, Board  # noqa: E402

RACE = "AL2026121501"
NOTES = {"1": "地元出身。昨年の県大会で優勝", "4": "今季初レース", "7": "中学生、初出場",
         "12": "兄弟で出場（兄はゼッケン13）", "18": "けがから復帰して2戦目"}


def race_lines(sim, workdir):
    log = os.path.join(workdir, "race.txt")
    subprocess.run([sim, "--fast", "--racers", "24", "--seed", "3", "--race", RACE,
                    "--base", "/", "--out", log], check=True, stdout=subprocess.DEVNULL)
    with open(log, "rb") as f:
        lines = [line.decode("cp932") for line in f.read().split(b"\r\n") if line]
    with open(os.path.join(workdir, "race-startlist.csv"), "rb") as f:
        rows = list(csv.reader(io.StringIO(f.read().decode("cp932"))))
    rows[0].append("メモ")
    for row in rows[1:]:
        row.append(NOTES.get(row[0], ""))
    out = io.StringIO()
    csv.writer(out, lineterminator="\r\n").writerows(rows)
    return lines, out.getvalue().encode("utf-8")


def print_pages(chromium, workdir, url, out, name):
    pdf = os.path.join(workdir, name + ".pdf")
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--no-proxy-server", "--user-data-dir=" + os.path.join(workdir, "print"),
                    "--no-pdf-header-footer", "--virtual-time-budget=8000",
                    "--print-to-pdf=" + pdf, url],
                   check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["pdftoppm", "-png", "-r", "80", pdf, os.path.join(out, name)], check=True,
                   timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--board", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    args = parser.parse_args()

    workdir = tempfile.mkdtemp(prefix="speaker-shots-")
    board = Board(args.board, os.path.join(workdir, "data"))
    driver = None
    try:
        lines, start_list = race_lines(args.sim, workdir)
        board.put(f"api/races/{RACE}/start-list", start_list, "text/csv")
        board.put(f"api/races/{RACE}", '{"title": "第45回 市民スキー大会 大回転"}'.encode(),
                  "application/json")
        run1 = [i for i, line in enumerate(lines) if "run=1" in line]
        run2 = [i for i, line in enumerate(lines) if "run=2" in line]
        middle1 = run1[len(run1) // 2]
        stop = run2[len(run2) // 2]
        board.get(f"zefa/settaikai.php?tcode={RACE}&run=1&send=11:59:00")
        for line in lines[:middle1]:
            board.get("zefa/" + line.lstrip("/") + "&send=12:00:00")

        options = webdriver.ChromeOptions()
        options.binary_location = args.chromium
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument("--hide-scrollbars")
        options.add_argument("--user-data-dir=" + os.path.join(workdir, "chromium"))
        driver = webdriver.Chrome(options=options, service=Service(args.chromedriver))
        os.makedirs(args.out, exist_ok=True)

        def shot(name, width, height, phone, path):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})
            if path is not None:
                driver.get(board.base + path)
                time.sleep(3)
            driver.save_screenshot(os.path.join(args.out, name))
            print(os.path.join(args.out, name))

        # The middle of run 1: the next three from the start list.
        shot("speaker-run1-tablet.png", 1024, 768, False, "speaker")
        board.get(f"zefa/settaikai.php?tcode={RACE}&run=2&send=12:59:00")
        for line in lines[middle1:stop]:
            board.get("zefa/" + line.lstrip("/") + "&send=13:00:00")
        board.put(f"api/races/{RACE}/runs/1/phase", b'{"phase": "unofficial"}',
                  "application/json")
        shot("speaker-tablet.png", 1024, 768, False, "speaker")
        shot("speaker-laptop.png", 1440, 900, False, "speaker")

        # The page at phone size, then the next finish of run 2 while it is open.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        driver.get(board.base)
        time.sleep(3)
        finish = next(i for i in range(stop, len(lines)) if "status=FINISH2" in lines[i])
        for line in lines[stop:finish + 1]:
            board.get("zefa/" + line.lstrip("/") + "&send=13:20:00")
        time.sleep(1)
        shot("board-finish-flash-phone.png", 390, 844, True, None)
        shot("speaker-finish-tablet.png", 1024, 768, False, "speaker")

        print_pages(args.chromium, workdir, f"{board.base}print/{RACE}/1", args.out, "print-run1")
        print_pages(args.chromium, workdir, f"{board.base}print/{RACE}/2?by=category", args.out,
                    "print-run2-by-category")
        print_pages(args.chromium, workdir, f"{board.base}poster", args.out, "poster")
        shot("board-admin-poster.png", 1280, 1400, False, "admin")
        print("pages in", args.out)
    finally:
        if driver is not None:
            driver.quit()
        board.stop()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
