#!/usr/bin/env python3
"""A server on 127.0.0.1 that misbehaves on purpose, for the tests of the
HTTP exchange's limits.

usage: hostileserver.py --mode MODE [--log FILE] [--max-seconds S]

Modes:
  full-backlog  listens but never accepts, and fills its own queue of
                pending connections first, so that a client's connection
                attempt is never completed (a connect time-out)
  silent        accepts, reads the request and never answers
  trickle       answers 200 with a body of 100000 bytes announced, one byte
                a second
  endless       answers 200 without a length and sends zeros until the
                client goes away
  announced     answers 200 announcing a body of 2 GiB, then sends zeros
                until the client goes away

The first line on standard output is the port. The server stops when its
standard input closes (the test that started it went away) or after
--max-seconds. The log gets one line per connection when the client goes
away: "closed SENT", the body bytes sent to it.
"""

import argparse
import os
import socket
import sys
import threading
import time

MODES = ("full-backlog", "silent", "trickle", "endless", "announced")
CHUNK = b"\0" * 65536


def read_request(conn):
    """Reads the request head and the body it announces; the content does
    not matter, only that the client is done sending."""
    data = b""
    while b"\r\n\r\n" not in data:
        got = conn.recv(65536)
        if not got:
            return
        data += got
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        got = conn.recv(65536)
        if not got:
            return
        rest += got


def serve(conn, mode, log):
    sent = 0
    try:
        read_request(conn)
        if mode == "silent":
            while conn.recv(65536):
                pass
            return
        if mode == "trickle":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
            for _ in range(100000):
                conn.sendall(b"x")
                sent += 1
                time.sleep(1)
            return
        length = b"Content-Length: 2147483648\r\n" if mode == "announced" else b""
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + b"\r\n")
        while True:
            conn.sendall(CHUNK)
            sent += len(CHUNK)
    except OSError:
        pass
    finally:
        conn.close()
        if log:
            with open(log, "a") as f:
                f.write("closed %d\n" % sent)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--mode", choices=MODES, required=True)
    ap.add_argument("--log")
    ap.add_argument("--max-seconds", type=float, default=300.0)
    args = ap.parse_args()

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    held = []
    if args.mode == "full-backlog":
        # The kernel completes a few connections beyond the queue's length
        # and then drops further attempts; a few of our own fill it.
        listener.listen(0)
        port = listener.getsockname()[1]
        for _ in range(8):
            c = socket.socket()
            c.setblocking(False)
            try:
                c.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            held.append(c)
        time.sleep(0.2)
    else:
        listener.listen(16)
    print(listener.getsockname()[1], flush=True)

    def watch_stdin():
        try:
            while os.read(0, 4096):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.max_seconds, lambda: os._exit(0)).start()
    if args.mode == "full-backlog":
        threading.Event().wait()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, args.mode, args.log), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
