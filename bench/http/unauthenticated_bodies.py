#!/usr/bin/env python3
"""Many chunked bodies sent at once without a sign-in: each connection sends its head and then
its body in 64 KiB chunks until the server answers (or the whole body is sent), and the server's
resident memory is sampled meanwhile.

usage: unauthenticated_bodies.py PORT SERVER_PID [CONNECTIONS] [MIB_EACH] [PATH]
"""
import selectors
import socket
import sys
import time

PORT = int(sys.argv[1])
SERVER_PID = int(sys.argv[2])
CONNECTIONS = int(sys.argv[3]) if len(sys.argv) > 3 else 100
MIB_EACH = int(sys.argv[4]) if len(sys.argv) > 4 else 200
PATH = sys.argv[5] if len(sys.argv) > 5 else "/api/system/user"
DEADLINE_SECONDS = 120

CHUNK = b"%x\r\n" % (64 * 1024) + b"{" * (64 * 1024) + b"\r\n"
HEAD = ("POST %s HTTP/1.1\r\nHost: bench\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n" % PATH).encode()


def rss_kib(field="VmRSS"):
    with open("/proc/%d/status" % SERVER_PID) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class Upload:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", PORT))
        self.sock.setblocking(False)
        self.out = HEAD
        self.chunks_left = MIB_EACH * 16
        self.answer = b""
        self.sent = 0
        self.done = False


def main():
    rest = rss_kib()
    peak = rest
    selector = selectors.DefaultSelector()
    uploads = [Upload() for _ in range(CONNECTIONS)]
    for upload in uploads:
        selector.register(upload.sock, selectors.EVENT_READ | selectors.EVENT_WRITE, upload)
    start = time.monotonic()
    open_count = len(uploads)
    while open_count and time.monotonic() - start < DEADLINE_SECONDS:
        for key, events in selector.select(timeout=0.02):
            upload = key.data
            if events & selectors.EVENT_READ:
                try:
                    data = upload.sock.recv(65536)
                except (ConnectionResetError, BlockingIOError):
                    data = b""
                upload.answer += data
                if not data or b"\r\n\r\n" in upload.answer:
                    # Answered (or closed): the rest of the body is never sent.
                    selector.unregister(upload.sock)
                    upload.sock.close()
                    upload.done = True
                    open_count -= 1
                    continue
            if events & selectors.EVENT_WRITE:
                if not upload.out and upload.chunks_left > 0:
                    upload.chunks_left -= 1
                    upload.out = CHUNK if upload.chunks_left else CHUNK + b"0\r\n\r\n"
                if upload.out:
                    try:
                        put = upload.sock.send(upload.out)
                        upload.sent += put
                        upload.out = upload.out[put:]
                    except (BlockingIOError, BrokenPipeError, ConnectionResetError):
                        pass
                if not upload.out and upload.chunks_left == 0:
                    selector.modify(upload.sock, selectors.EVENT_READ, upload)
        peak = max(peak, rss_kib())
    elapsed = time.monotonic() - start
    for upload in uploads:
        if not upload.done:
            upload.sock.close()
    refused = sum(1 for u in uploads if b'"code":401' in u.answer)
    sent = sum(u.sent for u in uploads)
    print("connections %d, body %d MiB each (chunked), %s" % (CONNECTIONS, MIB_EACH, PATH))
    print("answered with code 401: %d of %d in %.2f s; %.1f MiB sent in all before the answers"
          % (refused, CONNECTIONS, elapsed, sent / 1048576))
    print("server resident memory: %.1f MB at rest, peak %.1f MB sampled (peak ever %.1f MB); "
          "growth %.1f MB" % (rest / 1000 * 1.024, peak / 1000 * 1.024,
                              rss_kib("VmHWM") / 1000 * 1.024, (peak - rest) / 1000 * 1.024))
    sys.exit(0 if refused == CONNECTIONS else 1)


main()
