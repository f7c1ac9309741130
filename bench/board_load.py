#!/usr/bin/env python3
"""Load for sokuho-board from 127.0.0.x only, bounded in count and time.

  board_load.py viewers --port P --pid PID [--viewers 2000] [--reports 40] [--ingest 300]
                        [--viewer-program build/bench/board_viewers] [--tls-ca CA.pem]
                        [--summary FILE]
      Ingest latency with no viewer, then N WebSocket viewers on /live; from each report's 200
      to its notice at every viewer (p50, p95), the board's RSS, and ingest latency again with
      the viewers connected. The headline figures also go to FILE as JSON.
  board_load.py watch --port P --viewers N [--offset K] [--tls-ca CA.pem]
      N viewers in this process (used by the viewers run, one such process per core).
  board_load.py ingest --port P [--count 300] [--first 1] [--tls-ca CA.pem]
      Latencies of reports sent one after another, as JSON (used by the viewers run).
  board_load.py across --port-a A --port-b B [--reports 40] [--ingest 600] [--senders 4]
      Two boards on one database: ingest per second through both at once, and the latency
      from a report's 200 at A to its notice at a viewer of B.

Plain sockets and asyncio (Debian's python3, nothing from pip). The viewers use several
source addresses (127.0.0.2 ...) so that no one address holds thousands of connections. With
--tls-ca every connection is TLS (https, wss) to a board whose certificate that authority
signed for 127.0.0.1, checked as a browser checks it.
"""
import argparse
import asyncio
import base64
import json
import os
import resource
import ssl
import statistics
import sys
import time

LOCAL = "127.0.0.1"
RACE = "BENCH"
TLS = None  # the client side's TLS context when the board speaks TLS
TLS_CA = None  # its authority's file, handed on to the helper processes


def use_tls(ca_file):
    global TLS
    if ca_file:
        TLS = ssl.create_default_context(cafile=ca_file)


async def connect(port, source=LOCAL):
    """A connection to the board from `source`, over TLS when the run uses it."""
    return await asyncio.open_connection(
        LOCAL, port, local_addr=(source, 0), ssl=TLS,
        server_hostname=LOCAL if TLS else None)


def pct(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def report_target(i):
    # A finish for a new bib each time: every report changes the run, so it makes one notice.
    sec = 60 + (i * 37) % 50 + (i % 100) / 100.0
    t = "%d:%05.2f" % (sec // 60, sec % 60)
    return ("/zefa/pravelon.php?tcode=%s&zek=%04d&st1=%%20%s&st2=&ttime=%%20%s&fl=F&run=1"
            "&status=FINISH1" % (RACE, i, t, t))


class HttpClient:
    """One keep-alive connection, one request at a time."""

    async def open(self, port, source=LOCAL):
        self.r, self.w = await connect(port, source)

    async def get(self, target):
        self.w.write(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % target).encode())
        head = await self.r.readuntil(b"\r\n\r\n")
        status = int(head.split(b" ", 2)[1])
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        if length:
            await self.r.readexactly(length)
        return status

    def close(self):
        self.w.close()


class Viewer:
    def __init__(self):
        self.seen = {}  # version -> time received

    async def open(self, port, source):
        self.r, self.w = await connect(port, source)
        key = base64.b64encode(os.urandom(16)).decode()
        self.w.write(("GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n" % key).encode())
        head = await self.r.readuntil(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError("no upgrade: %r" % head[:80])

    async def read(self):
        try:
            while True:
                b0, b1 = await self.r.readexactly(2)
                n = b1 & 0x7F
                if n == 126:
                    n = int.from_bytes(await self.r.readexactly(2), "big")
                elif n == 127:
                    n = int.from_bytes(await self.r.readexactly(8), "big")
                payload = await self.r.readexactly(n)
                now = time.perf_counter()
                if b0 & 0x0F == 1:
                    notice = json.loads(payload)
                    if notice.get("topic") == "run":
                        self.seen.setdefault(notice["version"], now)
                elif b0 & 0x0F == 9:
                    # A pong, masked with a key of zeros, as a browser answers the heartbeat.
                    self.w.write(bytes([0x8A, 0x80 | n, 0, 0, 0, 0]) + payload)
                elif b0 & 0x0F == 8:
                    return
        except (asyncio.IncompleteReadError, ConnectionError):
            return


async def ingest_latencies(port, count, first):
    c = HttpClient()
    await c.open(port)
    ms = []
    for i in range(first, first + count):
        t0 = time.perf_counter()
        status = await c.get(report_target(i))
        ms.append((time.perf_counter() - t0) * 1000)
        if status != 200:
            raise RuntimeError("ingest answered %d" % status)
    c.close()
    return ms


async def run_version(port):
    c = HttpClient()
    await c.open(port)
    c.w.write(b"GET /api/races/%s/runs/1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % RACE.encode())
    head = await c.r.readuntil(b"\r\n\r\n")
    length = [int(l.split(b":")[1]) for l in head.split(b"\r\n")
              if l.lower().startswith(b"content-length:")][0]
    body = await c.r.readexactly(length)
    c.close()
    return json.loads(body)["version"] if head.split(b" ")[1] == b"200" else 0


async def notice_latencies(send_port, viewers, reports, first, gap):
    """Each report sent alone; from its 200 to its notice at every viewer, in ms."""
    c = HttpClient()
    await c.open(send_port)
    lat, early, missing = [], 0, 0
    for i in range(first, first + reports):
        await c.get(report_target(i))
        t0 = time.perf_counter()
        await asyncio.sleep(gap)
        version = await run_version(send_port)
        for v in viewers:
            t = v.seen.get(version)
            if t is None:
                missing += 1
            else:
                # A notice may overtake the 200 on its way to the sender: that counts as 0.
                early += t < t0
                lat.append(max(0.0, (t - t0) * 1000))
    c.close()
    print("  notices before the sender had its 200: %d of %d" % (early, len(lat)))
    return lat, missing


def rss_mb(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            k, _, v = line.partition(":")
            fields[k] = v.strip()
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["VmHWM"].split()[0]) / 1024


def cpu_ms(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")


def line(name, values, unit="ms"):
    print("  %-44s p50 %7.2f %s  p95 %7.2f %s  p99 %7.2f %s  (n=%d)" % (
        name, pct(values, 50), unit, pct(values, 95), unit, pct(values, 99), unit, len(values)))


def tls_arguments():
    return ["--tls-ca", TLS_CA] if TLS else []


async def ingest_elsewhere(port, count, first):
    """Ingest latency measured by a process of its own, so that the viewers' work in this one
    does not count as the board's."""
    proc = await asyncio.create_subprocess_exec(
        sys.executable, os.path.abspath(__file__), "ingest", "--port", str(port),
        "--count", str(count), "--first", str(first), *tls_arguments(),
        stdout=asyncio.subprocess.PIPE)
    out, _ = await proc.communicate()
    return json.loads(out)


async def watch_main(a):
    """Viewers in a process of their own: "ready" once connected, and at "stop" on stdin the
    first arrival of each run notice version at each viewer, as JSON."""
    viewers = [Viewer() for _ in range(a.viewers)]
    for start in range(0, a.viewers, 200):
        await asyncio.gather(*(v.open(a.port, "127.0.0.%d" % (2 + (a.offset + k) % 8))
                               for k, v in enumerate(viewers[start:start + 200], start)))
    readers = [asyncio.ensure_future(v.read()) for v in viewers]
    print("ready", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.readline)
    print(json.dumps([v.seen for v in viewers]), flush=True)
    for v in viewers:
        v.w.close()
    for r in readers:
        r.cancel()


async def viewers_main(a):
    cpu0 = cpu_ms(a.pid)
    idle = await ingest_elsewhere(a.port, a.ingest, 1)
    idle_cpu = (cpu_ms(a.pid) - cpu0) / a.ingest
    line("ingest, no viewer:", idle)
    sys.stdout.flush()
    before = rss_mb(a.pid)
    # The viewers are spread over one process per core, so that reading 2,000 notices in
    # Python does not stand in line behind itself and count as the board's delay.
    per = -(-a.viewers // a.procs)
    t0 = time.perf_counter()
    watchers = []
    for k in range(a.procs):
        n = min(per, a.viewers - k * per)
        if a.viewer_program:
            command = [a.viewer_program, str(a.port), str(n), str(k * per)]
            command += [TLS_CA] if TLS else []
        else:
            command = [sys.executable, os.path.abspath(__file__), "watch", "--port",
                       str(a.port), "--viewers", str(n), "--offset", str(k * per)]
            command += tls_arguments()
        watchers.append(await asyncio.create_subprocess_exec(
            *command,
            stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE, limit=1 << 28))
    for w in watchers:
        if (await w.stdout.readline()).strip() != b"ready":
            raise RuntimeError("a viewer process did not connect")
    connect_s = time.perf_counter() - t0
    print("  %d viewers in %d processes connected in %.1f s" % (a.viewers, a.procs, connect_s))
    c = HttpClient()
    await c.open(a.port)
    t1 = time.perf_counter()
    sent = []  # (version, time of the 200)
    for i in range(10_000, 10_000 + a.reports):
        await c.get(report_target(i))
        t = time.perf_counter()
        await asyncio.sleep(a.gap)
        sent.append((await run_version(a.port), t))
    c.close()
    print("  %d reports, one every %.1f s, in %.1f s" % (a.reports, a.gap, time.perf_counter() - t1),
          flush=True)
    t1 = time.perf_counter()
    cpu0 = cpu_ms(a.pid)
    busy = await ingest_elsewhere(a.port, a.ingest, 20_000)
    print("  %d reports one after another in %.1f s" % (a.ingest, time.perf_counter() - t1),
          flush=True)
    busy_cpu = (cpu_ms(a.pid) - cpu0) / a.ingest
    rss, hwm = rss_mb(a.pid)
    seen = []
    for w in watchers:
        w.stdin.write(b"stop\n")
        await w.stdin.drain()
        seen += json.loads(await w.stdout.readline())
        await w.wait()
    lat, first, last, missing, early = [], [], [], 0, 0
    for version, t0 in sent:
        times = [v.get(str(version)) for v in seen]
        missing += sum(t is None for t in times)
        times = [t for t in times if t is not None]
        early += sum(t < t0 for t in times)
        ms = [max(0.0, (t - t0) * 1000) for t in times]
        lat += ms
        if ms:
            first.append(min(ms))
            last.append(max(ms))
    line("report 200 -> notice, every viewer:", lat)
    line("report 200 -> first viewer's notice:", first)
    line("report 200 -> last viewer's notice:", last)
    print("  notices missing: %d of %d; before the sender had its 200: %d" % (
        missing, len(sent) * a.viewers, early))
    line("ingest, %d viewers connected:" % a.viewers, busy)
    print("  board RSS: %.1f MB idle, %.1f MB with %d viewers (peak %.1f MB)" % (
        before[0], rss, a.viewers, hwm))
    print("  ingest p99 with viewers / idle: %.2fx" % (pct(busy, 99) / pct(idle, 99)))
    print("  board CPU per report: %.2f ms idle, %.2f ms with %d viewers" % (
        idle_cpu, busy_cpu, a.viewers))
    if a.summary:
        with open(a.summary, "w") as f:
            json.dump({"ingest_idle_p99": pct(idle, 99), "ingest_viewers_p99": pct(busy, 99),
                       "notice_p95": pct(lat, 95), "notice_p50": pct(lat, 50),
                       "rss_idle_mb": before[0], "rss_viewers_mb": rss, "rss_peak_mb": hwm,
                       "connect_s": connect_s, "viewers": a.viewers,
                       "missing": missing}, f)


async def across_main(a):
    viewer = Viewer()
    await viewer.open(a.port_b, "127.0.0.2")
    reader = asyncio.ensure_future(viewer.read())
    lat, missing = await notice_latencies(a.port_a, [viewer], a.reports, 30_000, a.gap)
    line("report 200 at A -> notice at a viewer of B:", lat)
    print("  notices missing: %d of %d" % (missing, a.reports))

    async def sender(k):
        port = a.port_a if k % 2 == 0 else a.port_b
        per = a.ingest // a.senders
        return await ingest_latencies(port, per, 40_000 + k * per)

    t0 = time.perf_counter()
    results = await asyncio.gather(*(sender(k) for k in range(a.senders)))
    took = time.perf_counter() - t0
    all_ms = [m for r in results for m in r]
    print("  ingest through A and B at once, %d senders: %.0f reports/s" % (
        a.senders, len(all_ms) / took))
    line("ingest latency:", all_ms)
    viewer.w.close()
    reader.cancel()


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="what", required=True)
    v = sub.add_parser("viewers")
    v.add_argument("--port", type=int, required=True)
    v.add_argument("--pid", type=int, required=True)
    v.add_argument("--viewers", type=int, default=2000)
    v.add_argument("--reports", type=int, default=40)
    v.add_argument("--ingest", type=int, default=300)
    v.add_argument("--gap", type=float, default=0.3)
    v.add_argument("--procs", type=int, default=os.cpu_count() or 2)
    v.add_argument("--viewer-program", help="bench/board_viewers.cpp built; else Python viewers")
    v.add_argument("--summary", help="where the headline figures go, as JSON")
    w = sub.add_parser("watch")
    w.add_argument("--port", type=int, required=True)
    w.add_argument("--viewers", type=int, required=True)
    w.add_argument("--offset", type=int, default=0)
    i = sub.add_parser("ingest")
    i.add_argument("--port", type=int, required=True)
    i.add_argument("--count", type=int, default=300)
    i.add_argument("--first", type=int, default=1)
    c = sub.add_parser("across")
    c.add_argument("--port-a", type=int, required=True)
    c.add_argument("--port-b", type=int, required=True)
    c.add_argument("--reports", type=int, default=40)
    c.add_argument("--ingest", type=int, default=600)
    c.add_argument("--senders", type=int, default=4)
    c.add_argument("--gap", type=float, default=1.2)
    for command in (v, w, i):
        command.add_argument("--tls-ca", help="the authority of the board's TLS certificate")
    a = p.parse_args()
    global TLS_CA
    TLS_CA = getattr(a, "tls_ca", None)
    use_tls(TLS_CA)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if a.what == "ingest":
        print(json.dumps(asyncio.run(ingest_latencies(a.port, a.count, a.first))))
        return 0
    work = {"viewers": viewers_main, "watch": watch_main, "across": across_main}[a.what](a)
    # Bounded: whatever happens, the load ends.
    asyncio.run(asyncio.wait_for(work, timeout=300))


if __name__ == "__main__":
    sys.exit(main())
