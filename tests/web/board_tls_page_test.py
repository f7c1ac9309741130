#!/usr/bin/python3
"""The results page in a real browser against a board serving TLS.

Makes a throwaway CA and a board certificate for 127.0.0.1 with openssl, starts sokuho-board with
them on a loopback port, sends a small race over https the way the uploader does, and drives
headless Chromium to the page over https:

- the page loads and goes live (its WebSocket is wss:, from the page's own origin);
- a finish sent while the page is open shows within a second, without a reload;
- offline: a reload shows the last standings from the service worker's copy, marked オフライン
  with the time of the data; when the network returns the page is live again by itself and shows
  what came meanwhile. The network goes off twice over: emulated off in the page (DevTools), which
  does not reach the worker's own requests, and a relay in between going down (every connection
  reset, none taken), which does;
- the browser reports no error.

Chromium trusts exactly the board's certificate: its public key's SHA-256 is given with
--ignore-certificate-errors-spki-list, which pins that one key and no other (certificate errors
in general stay errors). Everything it starts is stopped on every way out, bounded in time.
"""

import base64
import os
import re
import ssl
import subprocess
import sys
import urllib.request

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_rig as rig  # noqa: E402  the board, the race, the waits and the run of the page tests

WHOLE_RUN_SECONDS = 100


def openssl(*args, stdin=None):
    return subprocess.run(["openssl", *args], input=stdin, capture_output=True, check=True,
                          timeout=30).stdout


def make_certificates(folder):
    """ca.pem, board.pem and board.key (mode 600) for 127.0.0.1; the SPKI pin of board.pem."""
    p = lambda name: os.path.join(folder, name)  # noqa: E731
    with open(p("board.ext"), "w", encoding="ascii") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
    ec = "ec_paramgen_curve:prime256v1"
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", p("ca.key"),
            "-out", p("ca.pem"), "-days", "2", "-subj", "/CN=Throwaway test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", p("board.key"),
            "-out", p("board.csr"), "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", p("board.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-out", p("board.pem"), "-days", "2", "-extfile", p("board.ext"))
    os.chmod(p("board.key"), 0o600)
    public = openssl("x509", "-in", p("board.pem"), "-pubkey", "-noout")
    der = openssl("pkey", "-pubin", "-outform", "der", stdin=public)
    pin = openssl("dgst", "-sha256", "-binary", stdin=der)
    return base64.b64encode(pin).decode("ascii")


def holds_copy(driver):
    # The worker controls the page, and its copy of the shown run is the one the page shows.
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "(async () => {"
        "  if (!navigator.serviceWorker.controller) return false;"
        "  const copy = await caches.match(new URL(arguments[0], location.href).href);"
        "  return !!copy && (await copy.json()).ranked[0].bib === arguments[1];"
        "})().then(done, () => done(false));", f"api/races/{rig.RACE}/runs/1", "009")


def shown(driver):
    return driver.execute_script(
        "const mark = document.getElementById('data-mark');"
        "return {link: document.getElementById('link').textContent,"
        "        mark: mark.hidden ? '' : mark.textContent,"
        "        grey: document.getElementById('main').classList.contains('is-stale')};")


def network(driver, relay, offline):
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": offline, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    if offline:
        relay.down()
    else:
        relay.flow()


def check_offline(driver, board):
    relay = rig.LinkProxy(board.port)
    try:
        driver.get(relay.base("https"))
        rig.wait_for(driver, 20, "the service worker's copy of the run", holds_copy)
        check_offline_through(driver, board, relay)
    finally:
        relay.stop()


def check_offline_through(driver, board, relay):
    network(driver, relay, True)
    driver.refresh()
    rig.wait_for(driver, 15, "the last standings marked offline",
                 lambda d: [r[1] for r in rig.ranking(d)][:2] == ["009", "003"]
                 and shown(d)["link"] == "オフライン"
                 and re.fullmatch(r"オフライン　[0-9]+:[0-9]{2}:[0-9]{2} 時点", shown(d)["mark"])
                 and shown(d)["grey"])
    board.report(rig.finish1("010", "58.50"))
    network(driver, relay, False)
    rig.wait_for(driver, 40, "live again, with the finish that came meanwhile",
                 lambda d: shown(d) == {"link": "ライブ", "mark": "", "grey": False}
                 and rig.ranking(d)[0][1] == "010")
    rig.check_no_browser_errors(driver, network_down=True)


def run(args, workdir):
    pin = make_certificates(workdir)
    context = ssl.create_default_context(cafile=os.path.join(workdir, "ca.pem"))
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                         urllib.request.HTTPSHandler(context=context))
    board = rig.Board(args.board, os.path.join(workdir, "data"),
                      extra=["--tls-cert", os.path.join(workdir, "board.pem"),
                             "--tls-key", os.path.join(workdir, "board.key")],
                      opener=opener)
    with rig.BrowserRun(board) as session:
        rig.check(board.base.startswith("https://"), f"the board listens on {board.base}")
        rig.send_race(board)

        driver = session.start_chromium(args, workdir,
                                        ["--ignore-certificate-errors-spki-list=" + pin])

        driver.get(board.base)
        rig.wait_for(driver, 15, "the page live over wss with 5 ranked",
                     lambda d: d.find_element(By.ID, "link").text == "ライブ"
                     and len(rig.ranking(d)) == 5)
        rig.check(driver.execute_script("return location.protocol") == "https:",
                  "the page is not on https")

        rig.check_finish_pushed(driver, board, [["1", "009", "59.99", ""]])
        check_offline(driver, board)

        rig.check_no_browser_errors(driver)
        print("ok: the page over https, live over wss, offline from the service worker's copy "
              "and live again, no browser errors")


if __name__ == "__main__":
    sys.exit(rig.main(run, __doc__, WHOLE_RUN_SECONDS))
