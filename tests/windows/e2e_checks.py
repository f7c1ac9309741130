#!/usr/bin/env python3
"""The checks of the installed uploader's end-to-end run (tests/windows/installed_e2e.sh).

  feed-top BOARD                       the board's newest feed id (0 when empty)
  wait-board BOARD LOG AFTER_ID SECONDS  waits until the board holds every line of LOG, sent after
                                        feed id AFTER_ID, in order, and shows them in its runs
  requests WINDOWS LINUX RACE MESS1    the manual reports and text messages the two windows sent
                                        (folders of raw requests): the expected ones, and the same
                                        bytes from both
  ini WINDOWS LINUX BEFORE             the settings files the two windows wrote at close

BOARD is the board's origin, http:// or https://127.0.0.1:PORT (verified against the certificate
in E2E_CA_FILE). Each prints what it found and exits 1 with the reason on a failure. The board is
only ever asked on 127.0.0.1.
"""

import json
import os
import re
import ssl
import sys
import time
import urllib.request

CRLF = b"\r\n"
# The uploader escapes these in a request target, keeps an existing %XX, and leaves the rest.
ESCAPED = set(b'"<>\\^`{|}#%')
STAMP = rb"\d{1,2}:\d{2}:\d{2}"


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def board_json(board, path):
    """`board` is the board's origin on 127.0.0.1 (an https one verified against E2E_CA_FILE)."""
    if not re.fullmatch(r"https?://127\.0\.0\.1:\d+", board):
        fail("not a board on 127.0.0.1: %s" % board)
    context = ssl.create_default_context(cafile=os.environ.get("E2E_CA_FILE"))
    no_proxy = urllib.request.build_opener(
        urllib.request.ProxyHandler({}), urllib.request.HTTPSHandler(context=context)
    )
    with no_proxy.open(board + path, timeout=5) as answer:
        return json.load(answer)


def request_target(line):
    """The request target that the uploader makes of a log line (a whole report URL)."""
    path = re.sub(rb"^[a-z]+://[^/]*", b"", line)
    out = bytearray()
    i = 0
    while i < len(path):
        c = path[i]
        if c == ord("%") and re.fullmatch(rb"%[0-9A-Fa-f]{2}", path[i : i + 3]):
            out += path[i : i + 3]
            i += 3
            continue
        if c <= 0x20 or c >= 0x7F or c in ESCAPED:
            out += b"%%%02X" % c
        else:
            out.append(c)
        i += 1
    return bytes(out)


def log_lines(log):
    with open(log, "rb") as f:
        return [l for l in re.split(rb"\r\n|\r|\n", f.read()) if l.strip()]


def feed_top(board):
    feed = board_json(board, "/api/feed")["feed"]
    return max((e["id"] for e in feed), default=0)


def wait_board(board, log, after_id, seconds):
    """Every line of the log, in order, each with one send stamp appended, taken by the board."""
    lines = log_lines(log)
    wanted = [request_target(l) for l in lines]
    race = re.search(rb"tcode=(.{12})", lines[0]).group(1).decode()
    deadline = time.monotonic() + seconds
    got = []
    while True:
        feed = board_json(board, "/api/feed")["feed"]
        got = sorted((e for e in feed if e["id"] > after_id), key=lambda e: e["id"])
        if len(got) >= len(wanted) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if len(got) < len(wanted):
        fail("the board holds %d of the log's %d lines after %d s" % (len(got), len(wanted), seconds))
    for i, (want, entry) in enumerate(zip(wanted, got)):
        target = entry["target"].encode("latin-1")
        if not re.fullmatch(re.escape(want) + rb"&send=" + STAMP, target):
            fail("line %d of the log reached the board as\n  %s\nnot as\n  %s&send=H:mm:ss"
                 % (i + 1, target.decode("latin-1"), want.decode("latin-1")))
        if entry["taken"] != "ok":
            fail("the board did not take line %d: %s" % (i + 1, entry["reason"]))
    if len(got) > len(wanted):
        fail("the board received %d requests for the log's %d lines" % (len(got), len(wanted)))

    races = {r["race"]: r for r in board_json(board, "/api/races")["races"]}
    if race not in races:
        fail("/api/races does not list race %s" % race)
    for run in (1, 2):
        finished = {int(m.group(1)) for l in lines
                    if (m := re.search(rb"zek=(\d+)&.*status=FINISH%d" % run, l))}
        if not finished:
            continue
        if run not in races[race]["runs"]:
            fail("/api/races lists no run %d of %s" % (run, race))
        shown = {int(r["bib"]) for r in board_json(board, "/api/races/%s/runs/%d" % (race, run))["ranked"]}
        if not finished <= shown:
            fail("run %d of %s ranks bibs %s, not every finisher of the log %s"
                 % (run, race, sorted(shown), sorted(finished)))
    print("board: all %d lines taken in order; race %s with runs %s ranks every finisher"
          % (len(wanted), race, races[race]["runs"]))


def read_requests(folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith(".req"))
    out = []
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            out.append(f.read())
    return out


def split_request(raw):
    head, _, body = raw.partition(CRLF + CRLF)
    return head.split(CRLF)[0], head, body


def message_text(body):
    """The message file's bytes carried by a text message's multipart body."""
    m = re.fullmatch(rb"--(-{8}\d{15})\r\nContent-Disposition: form-data; name=\"fl\"; "
                     rb"filename=\"upfaileMG.txt\"\r\nContent-Type: FILE\r\n\r\n(.*)\r\n--\1--\r\n",
                     body, re.S)
    return m.group(2) if m else None


def normalised(raw):
    """The request with the clock's marks (send stamps, finish clock, multipart boundary) blanked:
    the only bytes that may differ between two windows driven the same way a minute apart."""
    raw = re.sub(rb"(send|altime2?)=" + STAMP, rb"\1=H:MM:SS", raw)
    return re.sub(rb"-{8}\d{15}", b"--------MMDDYYHHMMSSmmm", raw)


def check_requests(windows_dir, linux_dir, race, mess1):
    windows = read_requests(windows_dir)
    linux = read_requests(linux_dir)
    base = re.escape(b"/zefa/pravelon.php?tcode=" + race.encode())
    expected = [
        ("next starter 7", "GET", base + rb"&zek=007&status=NEXTSTN&run=2&send=" + STAMP, None),
        ("did not start 12", "GET", base + rb"&zek=012&status=DNSTT-2&run=2&send=" + STAMP, None),
        ("finish 8 in 1:23.45", "GET",
         base + rb"&zek=008&st2=%201:23.45&ttime=%201:23.45&fl2=F&timeod=00:01:23.45&altime2="
         + STAMP + rb"\.0000&run=2&status=FINISH2&send=" + STAMP, None),
        ("free text 1", "POST", rb"/zefa/KivratTextMSG.php\?send=" + STAMP,
         mess1.encode("cp932") + CRLF),
        ("free text 2", "POST", rb"/zefa/KivratTextMSG.php\?send=" + STAMP, b"Lap 2 ok" + CRLF),
        ("fixed text 4", "POST", rb"/zefa/KivratTextMSG.php\?send=" + STAMP,
         "スタートNo.１ 準備完了".encode("cp932") + CRLF),
    ]
    for who, got in (("Windows", windows), ("Linux", linux)):
        if len(got) != len(expected):
            fail("the %s window sent %d requests, not %d" % (who, len(got), len(expected)))
        for raw, (what, method, target, text) in zip(got, expected):
            line, _, body = split_request(raw)
            version = b"HTTP/1.0" if method == "POST" else b"HTTP/1.1"
            if not re.fullmatch(method.encode() + b" " + target + b" " + version, line):
                fail("%s window, %s: request line %r" % (who, what, line))
            if text is not None and message_text(body) != text:
                fail("%s window, %s: message %r, not %r" % (who, what, message_text(body), text))
    for i, (w, l) in enumerate(zip(windows, linux)):
        if normalised(w) != normalised(l):
            fail("request %d (%s) differs between the windows:\n--- Windows\n%s\n--- Linux\n%s"
                 % (i + 1, expected[i][0], w.decode("latin-1"), l.decode("latin-1")))
    print("requests: the %d manual reports and text messages are the expected ones, and byte for "
          "byte the same from both windows but for the clock's marks" % len(windows))


def check_ini(windows_ini, linux_ini, before_ini):
    files = {}
    for who, path in (("Windows", windows_ini), ("Linux", linux_ini), ("before", before_ini)):
        with open(path, "rb") as f:
            files[who] = f.read()
    win = files["Windows"]
    if not win.endswith(CRLF) or re.search(rb"(?<!\r)\n|\r(?!\n)", win):
        fail("the Windows window's Pravelon.ini has a line not ended by CR LF")
    try:
        win.decode("cp932")
    except UnicodeDecodeError as e:
        fail("the Windows window's Pravelon.ini is not CP932: %s" % e)
    # What the steps change: the second free text, typed and left.
    want = files["before"].replace(b"Mess2=\r\n", b"Mess2=  Lap 2 ok  \r\n")
    position = rb"^(FormLeft|FormTop)=-?\d+\r$"
    # The Linux window puts its frame where the file says, as the tests of that build show; the
    # Windows one is checked against it, and only its place may differ.
    for who in ("Linux", "Windows"):
        got_lines = files[who].split(b"\n")
        want_lines = want.split(b"\n")
        if len(got_lines) != len(want_lines):
            fail("the %s window wrote %d lines, not %d:\n%s"
                 % (who, len(got_lines), len(want_lines), files[who].decode("cp932")))
        for g, w in zip(got_lines, want_lines):
            moved = who == "Windows" and re.match(position, g) and re.match(position, w)
            if g != w and not moved:
                fail("the %s window wrote %r where %r was expected" % (who, g, w))
    if win == files["Linux"]:
        print("ini: the two windows wrote byte-identical files (CP932, CR LF)")
        return
    diffs = [(w, l) for w, l in zip(win.split(b"\n"), files["Linux"].split(b"\n")) if w != l]
    print("ini: same sections, keys, order, CP932 and CR LF; only the window's place differs:")
    for w, l in diffs:
        print("  Windows %-16s Linux %s" % (w.decode().strip(), l.decode().strip()))


def main():
    if len(sys.argv) < 2:
        fail(__doc__)
    command, args = sys.argv[1], sys.argv[2:]
    if command == "feed-top":
        print(feed_top(args[0]))
    elif command == "wait-board":
        wait_board(args[0], args[1], int(args[2]), float(args[3]))
    elif command == "requests":
        check_requests(*args)
    elif command == "ini":
        check_ini(*args)
    else:
        fail("unknown command %s" % command)


if __name__ == "__main__":
    main()
