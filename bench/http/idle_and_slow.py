#!/usr/bin/env python3
"""Latency with many idle connections open, and how long a trickling header is kept.

usage: idle_and_slow.py PORT [IDLE_CONNECTIONS] [PATH ...]
"""
import http.client
import resource
import socket
import sys
import time


def p99_ms(port, path, count=300):
    times = []
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    for _ in range(count):
        start = time.perf_counter()
        conn.request("GET", path)
        answer = conn.getresponse()
        answer.read()
        times.append((time.perf_counter() - start) * 1000)
        if answer.getheader("Connection", "").lower() == "close":
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    conn.close()
    times.sort()
    return times[int(len(times) * 0.99) - 1], times[len(times) // 2], answer.status


def open_idle(port, count):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.connect(("127.0.0.1", port))
        sockets.append(s)
    return sockets


def trickle_seconds(port, limit=120):
    s = socket.socket()
    s.connect(("127.0.0.1", port))
    s.settimeout(1.0)
    start = time.monotonic()
    request = b"GET / HTTP/1.1\r\nHost: bench\r\nX-Slow: " + b"a" * 1000
    for byte in request:
        try:
            s.send(bytes([byte]))
            if s.recv(1) == b"":
                return time.monotonic() - start
        except socket.timeout:
            pass
        except (BrokenPipeError, ConnectionResetError):
            return time.monotonic() - start
        if time.monotonic() - start > limit:
            return None
    return None


def main():
    port = int(sys.argv[1])
    idle = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    paths = sys.argv[3:] or ["/", "/api/captchaImage"]
    for path in paths:
        p99, median, status = p99_ms(port, path)
        print(f"no idle connections     {path:22} p99 {p99:7.2f} ms  median {median:6.2f} ms  ({status})")
    sockets = open_idle(port, idle)
    for path in paths:
        p99, median, status = p99_ms(port, path)
        print(f"{idle:5} idle connections {path:22} p99 {p99:7.2f} ms  median {median:6.2f} ms  ({status})")
    for s in sockets:
        s.close()
    closed = trickle_seconds(port)
    print("one header byte a second: " +
          (f"closed after {closed:.1f} s" if closed is not None else "still open after 120 s"))


if __name__ == "__main__":
    main()
