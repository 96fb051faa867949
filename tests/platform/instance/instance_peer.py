#!/usr/bin/python3
"""A foreign process on the single-instance socket, written independently of the C++ code.

serve PATH A1 A2 ...   listen on PATH, take one connection, read one frame per answer given,
                       print "FRAME <tag> <length> [<hex>]" and answer with that number
send PATH CASE [MS]    play one sender case against a running instance and print what happened
stale PATH             bind PATH and exit without removing it (what a crash leaves)
connect PATH           print "CONNECTED" or "DENIED <errno>"
"""
import errno
import os
import socket
import struct
import sys
import time

TAG = 8042003


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def answer_or_closed(conn, timeout=5.0):
    conn.settimeout(timeout)
    try:
        data = read_exact(conn, 4)
    except socket.timeout:
        return "TIMEOUT"
    except ConnectionResetError:
        return "CLOSED"
    if data is None:
        return "CLOSED"
    return "ANSWER %d" % struct.unpack("<i", data)[0]


def frame(tag, text):
    return struct.pack("<II", tag, len(text)) + text


def serve(path, answers):
    if os.path.exists(path):
        os.unlink(path)
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    srv.bind(path)
    srv.listen(1)
    print("LISTENING", flush=True)
    conn, _ = srv.accept()
    conn.settimeout(15)
    for a in answers:
        if a == "close":
            # Hang up in the middle: the sender's next write meets a closed socket.
            conn.close()
            print("CLOSED", flush=True)
            time.sleep(0.5)
            return
        head = read_exact(conn, 8)
        if head is None:
            print("EOF", flush=True)
            return
        tag, length = struct.unpack("<II", head)
        body = read_exact(conn, length) if length else b""
        print("FRAME %d %d [%s]" % (tag, length, body.hex()), flush=True)
        conn.sendall(struct.pack("<i", int(a)))
    rest = conn.recv(1)
    print("DONE" if not rest else "EXTRA", flush=True)


def send(path, case, ms):
    conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    conn.connect(path)
    if case == "valid":
        conn.sendall(frame(TAG, "Grüße aus /tmp".encode("utf-8")))
        print(answer_or_closed(conn))
    elif case == "wrong-tag":
        conn.sendall(frame(TAG + 1, b"/etc/passwd"))
        print(answer_or_closed(conn))
    elif case == "zero-tag-with-text":
        conn.sendall(frame(0, b"abc"))
        print(answer_or_closed(conn))
    elif case == "oversized":
        # Claims 2 GiB and sends nothing more: the receiver must refuse at the header.
        conn.sendall(struct.pack("<II", TAG, 0x7FFFFFFF))
        print(answer_or_closed(conn))
    elif case == "just-over-cap":
        conn.sendall(struct.pack("<II", TAG, 64 * 1024 + 1) + b"x" * 1000)
        print(answer_or_closed(conn))
    elif case == "short":
        conn.sendall(struct.pack("<II", TAG, 100) + b"0123456789")
        conn.shutdown(socket.SHUT_WR)
        print(answer_or_closed(conn))
    elif case == "half-header":
        conn.sendall(b"\x13\xb6")
        conn.shutdown(socket.SHUT_WR)
        print(answer_or_closed(conn))
    elif case == "slow":
        # A header, then silence: the receiver drops us after its frame time-out.
        start = time.monotonic()
        conn.sendall(struct.pack("<II", TAG, 50) + b"abc")
        result = answer_or_closed(conn, timeout=ms / 1000.0 * 10)
        print("%s after %d ms" % (result, (time.monotonic() - start) * 1000))
    elif case == "idle":
        start = time.monotonic()
        result = answer_or_closed(conn, timeout=ms / 1000.0 * 10)
        print("%s after %d ms" % (result, (time.monotonic() - start) * 1000))
    elif case == "noise":
        conn.sendall(bytes((i * 37 + 11) % 256 for i in range(4096)))
        print(answer_or_closed(conn))
    elif case == "valid-then-wrong":
        conn.sendall(frame(TAG, b"first"))
        print(answer_or_closed(conn))
        conn.sendall(frame(1, b"second"))
        print(answer_or_closed(conn))
    elif case == "hang-up":
        # A valid frame, then gone before the answer: writing the answer must not hurt the receiver.
        conn.sendall(frame(TAG, b"gone"))
        conn.close()
        print("SENT")
        return
    elif case == "pipelined":
        # Three frames in one write, not waiting for answers in between.
        conn.sendall(frame(TAG, b"p1") + frame(TAG, b"p2") + frame(0, b"") + frame(TAG, b"p4"))
        print(" ".join(answer_or_closed(conn) for _ in range(4)))
    else:
        print("UNKNOWN CASE")
    conn.close()


def stale(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    os._exit(0)


def try_connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(path)
        print("CONNECTED")
    except OSError as e:
        print("DENIED %s" % errno.errorcode.get(e.errno, e.errno))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "serve":
        serve(path, sys.argv[3:])
    elif mode == "send":
        send(path, sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 1000)
    elif mode == "stale":
        stale(path)
    elif mode == "connect":
        try_connect(path)


if __name__ == "__main__":
    main()
