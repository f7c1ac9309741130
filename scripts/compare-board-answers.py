#!/usr/bin/env python3
"""Two builds of sokuho-board asked the same table of requests, answer by answer.

    scripts/compare-board-answers.py OLD-PROGRAM NEW-PROGRAM [--markdown]

Each board is started here on 127.0.0.1 with a port the system picks and a data folder of its
own, is sent the same requests in the same order (each on a connection of its own, as raw bytes),
and is stopped at the end. Printed: one line per request with both status lines, then what
differs in the status line, the headers (Date-like ones left out) and the body. Exit 1 when
anything differs.
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HOST = "Host: 127.0.0.1\r\n"
KEY = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
UPGRADE = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
REPORT = "/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=NEXTSTN&run=1"
BOUNDARY = "--------121526090507123"
MESSAGE_BODY = (
    "--" + BOUNDARY + "\r\n"
    'Content-Disposition: form-data; name="message"\r\n\r\n'
    "hello\r\n"
    "--" + BOUNDARY + "--\r\n")
START_LIST = "bib,name,team\r\n1,Aki,Club\r\n2,Ben,Club\r\n"
FILLER = "X-Filler: " + "f" * 1000 + "\r\n"


def get(target, extra=""):
    return "GET " + target + " HTTP/1.1\r\n" + HOST + extra + "Connection: close\r\n\r\n"


def body_request(method, target, body, extra=""):
    return (method + " " + target + " HTTP/1.1\r\n" + HOST + extra +
            "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)


def chunked(size):
    out, left = "", size
    while left > 0:
        n = min(left, 4096)
        out += "%x\r\n%s\r\n" % (n, "x" * n)
        left -= n
    return out + "0\r\n\r\n"


# name, request bytes (or a function of the board's earlier answers), the body changes by run
ROWS = [
    ("page", get("/")),
    ("page HEAD", "HEAD / HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("index.html", get("/index.html")),
    ("page file, percent-encoded name", get("/index%2Ehtml")),
    ("races, empty board", get("/api/races")),
    ("races, If-None-Match of its ETag", "etag:/api/races"),
    ("message", get("/api/message")),
    ("unknown API path", get("/api/nothing")),
    ("unknown run", get("/api/races/AL/runs/1")),
    ("write to the API", body_request("POST", "/api/races", "x")),
    ("DELETE on the API", "DELETE /api/races HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("unknown path", get("/nothing.html")),
    ("report", get(REPORT)),
    ("report again, HTTP/1.0", "GET " + REPORT + " HTTP/1.0\r\n\r\n"),
    ("report from a browser's page", get(REPORT, "Origin: http://127.0.0.1\r\n")),
    ("report with a bad query", get("/zefa/pravelon.php?nothing")),
    ("designation", get("/zefa/settaikai.php?tcode=AL2026121501&run=1")),
    ("no such script", get("/zefa/nothing.php")),
    ("report path, escaped dot", get("/zefa/pravelon%2Ephp?tcode=AL2026121501&zek=002&status=NEXTSTN&run=1")),
    ("POST to the report script", body_request("POST", REPORT, "")),
    ("text message", body_request("POST", "/zefa/KivratTextMSG.php?send=9:05:07", MESSAGE_BODY,
                                  "Content-Type: multipart/form-data; boundary=" + BOUNDARY + "\r\n")),
    ("text message without a body", body_request("POST", "/zefa/KivratTextMSG.php?send=9:05:07", "")),
    ("races after reports", get("/api/races")),
    ("run after reports", get("/api/races/AL2026121501/runs/1")),
    ("run CSV", get("/api/races/AL2026121501/runs/1.csv")),
    ("run, unknown category", get("/api/races/AL2026121501/runs/1?category=none")),
    ("feed", get("/api/feed"), "volatile"),
    ("start list", body_request("PUT", "/api/races/AL2026121501/start-list", START_LIST)),
    ("start list, bad", body_request("PUT", "/api/races/AL2026121501/start-list", "nothing\r\n")),
    ("start list from another site", body_request("PUT", "/api/races/AL2026121501/start-list",
                                                  START_LIST, "Origin: http://evil.example\r\n")),
    ("title", body_request("PUT", "/api/races/AL2026121501", '{"title": "Slalom"}')),
    ("title, bad JSON", body_request("PUT", "/api/races/AL2026121501", "{")),
    ("operator page", get("/admin")),
    ("operator page under the prefix", get("/zefa/admin")),
    ("/live without an upgrade", get("/live")),
    ("WebSocket handshake", "GET /live HTTP/1.1\r\n" + HOST + UPGRADE + KEY +
     "Sec-WebSocket-Version: 13\r\n\r\n"),
    ("WebSocket handshake, no version", "GET /live HTTP/1.1\r\n" + HOST + UPGRADE + KEY + "\r\n"),
    ("WebSocket handshake, no key", "GET /live HTTP/1.1\r\n" + HOST + UPGRADE +
     "Sec-WebSocket-Version: 13\r\n\r\n"),
    ("WebSocket handshake, not /live", "GET /api/races HTTP/1.1\r\n" + HOST + UPGRADE + KEY +
     "Sec-WebSocket-Version: 13\r\n\r\n"),
    ("WebSocket handshake, foreign Host", "GET /live HTTP/1.1\r\nHost: evil.example\r\n" + UPGRADE +
     KEY + "Sec-WebSocket-Version: 13\r\n\r\n"),
    ("WebSocket handshake, target over 8 KiB", "GET /live?" + "q" * 9000 + " HTTP/1.1\r\n" + HOST +
     UPGRADE + KEY + "Sec-WebSocket-Version: 13\r\n\r\n"),
    ("foreign Host", get("/api/races").replace(HOST, "Host: evil.example\r\n")),
    ("Host with the board's port", get("/api/races").replace(HOST, "Host: 127.0.0.1:80\r\n")),
    ("no Host, HTTP/1.1", "GET /api/races HTTP/1.1\r\nConnection: close\r\n\r\n"),
    ("absolute-form target, other host", "GET http://evil.example/api/races HTTP/1.1\r\n" + HOST +
     "Connection: close\r\n\r\n"),
    ("absolute-form target, the board", "GET http://localhost/api/races HTTP/1.1\r\nHost: localhost\r\n"
     "Connection: close\r\n\r\n"),
    ("target over 8 KiB", get("/api/races?" + "q" * 9000)),
    ("head of 23 KiB", get("/api/races", FILLER * 23)),
    ("head over 24 KiB", get("/api/races", FILLER * 25)),
    ("body over 64 KiB, announced", body_request("PUT", "/api/races/AL/start-list", "x" * 70000)),
    ("body over 64 KiB, chunked", "PUT /api/races/AL/start-list HTTP/1.1\r\n" + HOST +
     "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunked(70000)),
    ("small chunked body", "PUT /api/races/AL/start-list HTTP/1.1\r\n" + HOST +
     "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + "%x\r\n%s\r\n0\r\n\r\n"
     % (len(START_LIST), START_LIST)),
    ("two different Content-Length values", "POST /zefa/KivratTextMSG.php HTTP/1.1\r\n" + HOST +
     "Content-Length: 5\r\nContent-Length: 10\r\n\r\nhello"),
    ("the same Content-Length twice", "PUT /api/races/AL HTTP/1.1\r\n" + HOST +
     "Content-Length: 2\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"),
    ("Content-Length and Transfer-Encoding", "POST /zefa/KivratTextMSG.php HTTP/1.1\r\n" + HOST +
     "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
    ("Content-Length with a space before the colon", "PUT /api/races/AL HTTP/1.1\r\n" + HOST +
     "Content-Length : 2\r\nConnection: close\r\n\r\n{}"),
    ("Content-Length not a number", "PUT /api/races/AL HTTP/1.1\r\n" + HOST +
     "Content-Length: 2x\r\nConnection: close\r\n\r\n{}"),
    ("header line without a colon", "GET /api/races HTTP/1.1\r\n" + HOST + "Nothing\r\n"
     "Connection: close\r\n\r\n"),
    ("folded header line", "GET /api/races HTTP/1.1\r\n" + HOST + "X-A: a\r\n b\r\n"
     "Connection: close\r\n\r\n"),
    ("bare LF line ends", "GET /api/races HTTP/1.1\n" + HOST.replace("\r", "") + "Connection: close\n\n"),
    ("lower-case method", "get /api/races HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("unknown method", "FROB /api/races HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("OPTIONS", "OPTIONS /api/races HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("PROPFIND", "PROPFIND /live HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("HTTP/2.0 request line", "GET /api/races HTTP/2.0\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("no version", "GET /api/races\r\n\r\n"),
    ("garbage", "hello there\r\n\r\n"),
    ("empty lines before the request", "\r\n\r\n" + get("/api/races")),
    ("dot segments", get("/api/../api/races")),
    ("empty query", get("/api/races?")),
    ("escaped tilde", get("/%7Eindex.html")),
    ("fragment", get("/api/races#top")),
    ("space in the target", "GET /api/ races HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"),
    ("UTF-8 in the target", get("/api/races/\u00e9/runs/1")),
    ("non-ASCII header value", get("/api/races", "X-Name: \u00e9\r\n")),
    ("Expect: 100-continue", body_request("PUT", "/api/races/AL", '{"title": "x"}',
                                          "Expect: 100-continue\r\n")),
    ("keep-alive, two requests", "GET /api/races HTTP/1.1\r\n" + HOST + "\r\n" + get("/api/message")),
    ("a request behind a HEAD", "HEAD /api/races HTTP/1.1\r\n" + HOST + "\r\n" + get("/api/message")),
    ("an upgrade behind a request", "GET /api/races HTTP/1.1\r\n" + HOST + "\r\nGET /live HTTP/1.1\r\n" +
     HOST + UPGRADE + KEY + "Sec-WebSocket-Version: 13\r\n\r\n"),
    ("a report behind a bad Content-Length", "PUT /api/races/AL HTTP/1.1\r\n" + HOST +
     "Content-Length : 2\r\n\r\n{}" + get(REPORT.replace("zek=001", "zek=077"))),
    ("pipelined flood, 2,500 GETs", ("GET /api/message HTTP/1.1\r\n" + HOST + "\r\n") * 2499 +
     get("/api/message"), "summary"),
]

VOLATILE_HEADERS = {"date"}
# Receipt times differ between two runs, and with them the entity tags of what shows them.
TIMES = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z|\b\d{13}\b")


def start(program, data):
    proc = subprocess.Popen([program, "--listen", "127.0.0.1:0", "--data", data],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    line = proc.stdout.readline()
    match = re.match(r"listening on http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        proc.kill()
        raise SystemExit("%s did not start: %s" % (program, line))
    return proc, int(match.group(1))


def exchange(port, request, quiet=1.0):
    """Every byte the board sends for `request`, until it closes or is quiet for `quiet` s."""
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.sendall(request if isinstance(request, bytes) else request.encode("utf-8"))
    s.settimeout(quiet)
    data = b""
    end = time.time() + 15
    while time.time() < end:
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            break
        except ConnectionResetError:
            data += b"<reset>"
            break
        if not chunk:
            break
        data += chunk
    s.close()
    return data


def answers(data, head=False):
    """The answers in `data`: (status line, [(name, value)], body); Content-Length framed, the
    first without a body when it answers HEAD."""
    out = []
    while data:
        end = data.find(b"\r\n\r\n")
        if end < 0:
            out.append((data[:80].decode("latin-1"), [], b""))
            break
        lines = data[:end].decode("latin-1").split("\r\n")
        headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:]]
        length = next((int(v) for k, v in headers if k.lower() == "content-length"), 0)
        if head and not out:
            length = 0
        body = data[end + 4:end + 4 + length]
        out.append((lines[0], headers, body))
        data = data[end + 4 + length:]
        if lines[0].startswith("HTTP/1.1 101"):
            if data:
                out.append(("<frames>", [], data))
            break
    return out


def ask(port, request, earlier):
    if request.startswith("etag:"):
        path = request[5:]
        first = answers(exchange(port, get(path)))
        tag = next((v for k, v in first[0][1] if k.lower() == "etag"), "") if first else ""
        request = get(path, "If-None-Match: %s\r\n" % tag)
    return answers(exchange(port, request), request.startswith("HEAD"))


def describe(found):
    if not found:
        return "(no answer)"
    statuses = [a[0].split(" ", 1)[1] if a[0].startswith("HTTP/") else a[0] for a in found]
    if len(statuses) > 3:
        codes = {}
        for s in statuses:
            codes[s[:3]] = codes.get(s[:3], 0) + 1
        return "%d answers: " % len(statuses) + ", ".join("%d x %s" % (n, c) for c, n in codes.items())
    return " | ".join(statuses)


def differences(old, new, volatile):
    notes = []
    if len(old) != len(new):
        notes.append("%d answers before, %d now" % (len(old), len(new)))
    for i, (a, b) in enumerate(zip(old, new)):
        where = "" if len(old) == 1 else "answer %d: " % (i + 1)
        if a[0] != b[0]:
            notes.append(where + "status line %r -> %r" % (a[0], b[0]))
        ha = [(k, v) for k, v in a[1] if k.lower() not in VOLATILE_HEADERS]
        hb = [(k, v) for k, v in b[1] if k.lower() not in VOLATILE_HEADERS]
        loose = volatile or (a[2] != b[2] and TIMES.sub(b"T", a[2]) == TIMES.sub(b"T", b[2]))
        if loose:
            ha = [(k, v) for k, v in ha if k.lower() not in ("etag", "content-length")]
            hb = [(k, v) for k, v in hb if k.lower() not in ("etag", "content-length")]
        if ha != hb:
            gone = [h for h in ha if h not in hb]
            came = [h for h in hb if h not in ha]
            if gone or came:
                notes.append(where + "headers: " + "; ".join(
                    ["-%s: %s" % h for h in gone] + ["+%s: %s" % h for h in came]))
            else:
                notes.append(where + "header order")
        if a[2] != b[2] and not loose:
            notes.append(where + "body %r -> %r" % (a[2][:70], b[2][:70]))
        if len(notes) > 6:
            notes.append("...")
            break
    return notes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="sokuho-compare.")
    boards = []
    try:
        for name, program in (("old", args.old), ("new", args.new)):
            boards.append(start(program, os.path.join(tmp, name)))
        differ = 0
        rows = []
        for row in ROWS:
            name, request = row[0], row[1]
            flag = row[2] if len(row) > 2 else ""
            old = ask(boards[0][1], request, None)
            new = ask(boards[1][1], request, None)
            notes = differences(old, new, flag == "volatile")
            differ += bool(notes)
            rows.append((name, describe(old), describe(new), notes))
        if args.markdown:
            print("| request | old | new | differs |")
            print("|---|---|---|---|")
            for name, o, n, notes in rows:
                cell = "<br>".join(x.replace("|", "\\|") for x in notes) or "same"
                print("| %s | %s | %s | %s |" % (name, o, n, cell))
        else:
            for name, o, n, notes in rows:
                print("%-45s %-40s %s" % (name, o[:40], n if notes else "same"))
                for note in notes:
                    print("      " + note)
        print("%d of %d requests answered differently" % (differ, len(ROWS)))
        return 1 if differ else 0
    finally:
        for proc, _ in boards:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
