#!/usr/bin/python3
"""The page that the Windows board serves, in headless Chromium on Linux at a phone's width
(tests/windows/installed_e2e.sh):

  venue_page.py ORIGIN RACE SCREENSHOT

ORIGIN is the board on 127.0.0.1 (http://127.0.0.1:PORT). The page must show, within 20 s, the
ranking of one of the race's runs exactly as the board's API has it, with no error in the
browser; its picture goes to SCREENSHOT. Exits 1 with the reason when it does not.
"""

import json
import os
import re
import shutil
import sys
import tempfile
from types import SimpleNamespace

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from page_rig import (HTTP, Failure, check_no_browser_errors, start_chromium,  # noqa: E402
                      wait_for)


def api(origin, path):
    with HTTP.open(origin + path, timeout=5) as answer:
        return json.load(answer)


def shown_bibs(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#ranked tr')).map(tr => tr.dataset.bib);")


def run_check(origin, race, screenshot, workdir):
    if not re.fullmatch(r"http://127\.0\.0\.1:\d+", origin):
        raise Failure("not a board on 127.0.0.1: " + origin)
    runs = api(origin, "/api/races")
    listed = {r["race"]: r for r in runs["races"]}
    if race not in listed:
        raise Failure("the board lists no race " + race)
    rankings = {}
    for run in listed[race]["runs"]:
        ranked = api(origin, "/api/races/%s/runs/%d" % (race, run))["ranked"]
        rankings[run] = [r["bib"] for r in ranked]
    args = SimpleNamespace(chromium="/usr/bin/chromium", chromedriver="/usr/bin/chromedriver")
    driver = start_chromium(args, workdir, ["--hide-scrollbars"])
    try:
        # The viewport itself at a phone's size, as a phone's browser lays the page out.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        driver.get(origin + "/")
        wait_for(driver, 20, "a run's ranking as the API has it (%s)" % rankings,
                 lambda d: shown_bibs(d) and shown_bibs(d) in rankings.values())
        check_no_browser_errors(driver)
        width = driver.execute_script("return document.documentElement.scrollWidth")
        if width > 390:
            raise Failure("the page is %d px wide at a phone's 390" % width)
        driver.save_screenshot(screenshot)
        print("page: the ranking %s at 390x844, no browser error; picture in %s"
              % (shown_bibs(driver), screenshot))
    finally:
        driver.quit()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    workdir = tempfile.mkdtemp(prefix="venue-page-")
    try:
        run_check(*sys.argv[1:], workdir)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
