#!/usr/bin/env python3
"""A recording relay on 127.0.0.1 for the installed uploader's end-to-end run.

Listens on a port the system picks (printed as "listening on PORT"), saves every request it is
sent, byte for byte as it arrived, to OUT/NNNN.req (numbered in arrival order, written to a
temporary name first, so that a reader never sees half a request), then hands the same bytes to
the board at --upstream and gives its answer back. The board so still receives what the window
sent, while the bytes on the wire can be compared between two builds of the window: the board
keeps only the request target and a message's body, not the request line and headers.

Bounded: one request per connection, at most --max-requests requests, requests of at most 1 MiB,
a 10 s limit on every socket, and the whole relay ends after --lifetime seconds.
"""

import argparse
import os
import socket
import socketserver
import sys
import threading

MAX_REQUEST = 1 << 20


def read_request(conn):
    """Reads one whole request (head, then a body by Content-Length); None on a bad one."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > MAX_REQUEST:
            return None
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    if length < 0 or length > MAX_REQUEST:
        return None
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        rest += chunk
    return head + b"\r\n\r\n" + rest[:length]


def read_answer(conn):
    """Reads the board's whole answer: head, then its body by Content-Length or to the close."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = None
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while length is None or len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n" + (rest if length is None else rest[:length])


class Relay(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, out, upstream, max_requests):
        super().__init__(("127.0.0.1", 0), Handler)
        self.out = out
        self.upstream = upstream
        self.max_requests = max_requests
        self.count = 0
        self.lock = threading.Lock()

    def next_name(self):
        with self.lock:
            if self.count >= self.max_requests:
                return None
            self.count += 1
            return os.path.join(self.out, "%04d.req" % self.count)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(10)
        try:
            request = read_request(conn)
            if request is None:
                return
            name = self.server.next_name()
            if name is None:
                conn.sendall(b"HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n")
                return
            with open(name + ".part", "wb") as f:
                f.write(request)
            os.rename(name + ".part", name)
            with socket.create_connection(self.server.upstream, timeout=10) as board:
                board.sendall(request)
                answer = read_answer(board)
            # One request per connection: the client opens a new one for the next.
            conn.sendall(answer)
        except (OSError, ValueError) as e:
            print("relay: %s" % e, file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the recorded requests")
    parser.add_argument("--upstream", required=True, help="the board, 127.0.0.1:PORT")
    parser.add_argument("--lifetime", type=float, default=900)
    parser.add_argument("--max-requests", type=int, default=200)
    args = parser.parse_args()
    host, _, port = args.upstream.rpartition(":")
    if host != "127.0.0.1":
        sys.exit("relay: the upstream must be on 127.0.0.1")
    relay = Relay(args.out, (host, int(port)), args.max_requests)
    print("listening on %d" % relay.server_address[1], flush=True)
    stop = threading.Timer(args.lifetime, relay.shutdown)
    stop.daemon = True
    stop.start()
    relay.serve_forever()


if __name__ == "__main__":
    main()
