#!/usr/bin/env python3
"""The bytes a viewer moves, plain and in gzip: the page's first load (the page and every file it
names and its modules import), and a run's JSON fetched after each of 60 finishers (body and
head). Against a board the caller started on 127.0.0.1 with an empty store, to which it sends the
60 reports of bench/board_load.py's race:

    build/src/board/http/sokuho-board --listen 127.0.0.1:8080 --data /tmp/bytes &
    python3 bench/answer_bytes.py 8080
"""
import http.client
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board_load  # noqa: E402

port = int(sys.argv[1])

def get(path, gzip):
    c = http.client.HTTPConnection("127.0.0.1", port)
    c.request("GET", path, headers={"Accept-Encoding": "gzip"} if gzip else {})
    r = c.getresponse()
    body = r.read()
    head = len("HTTP/1.1 200 OK\r\n") + sum(len(k) + len(v) + 4 for k, v in r.getheaders()) + 2
    c.close()
    return body, head

index, _ = get("/", False)
names = ["/"] + ["/" + n for n in re.findall(r'(?:href|src)="(v/[0-9a-f]+/[^"]+)"', index.decode())]
# the modules the page imports
js = set()
for n in names:
    if n.endswith(".js"):
        b, _ = get(n, False)
        for m in re.findall(r'from "\./([^"]+)"', b.decode()):
            js.add(n.rsplit("/", 1)[0] + "/" + m)
todo = list(js)
while todo:
    n = todo.pop()
    b, _ = get(n, False)
    for m in re.findall(r'from "\./([^"]+)"', b.decode()):
        p = n.rsplit("/", 1)[0] + "/" + m
        if p not in js:
            js.add(p); todo.append(p)
files = sorted(set(names) | js)
for gz in (False, True):
    total = sum(len(b) + h for b, h in (get(f, gz) for f in files))
    bodies = sum(len(get(f, gz)[0]) for f in files)
    print("page first load, %s: %d files, %d bytes of bodies, %d with heads" % (
        "gzip" if gz else "plain", len(files), bodies, total))
c = http.client.HTTPConnection("127.0.0.1", port)
plain = packed = 0
for i in range(1, 61):
    c.request("GET", board_load.report_target(i)); c.getresponse().read()
    b, h = get("/api/races/%s/runs/1" % board_load.RACE, False); plain += len(b) + h
    b2, h2 = get("/api/races/%s/runs/1" % board_load.RACE, True); packed += len(b2) + h2
    if i == 60:
        print("run JSON at 60 finishers: %d bytes plain, %d gzip (bodies)" % (len(b), len(b2)))
print("a run's JSON fetched after each of 60 finishers, per finisher: %.0f bytes plain, %.0f gzip (with heads)" % (plain / 60, packed / 60))
