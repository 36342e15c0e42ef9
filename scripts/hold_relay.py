#!/usr/bin/env python3
"""A TCP relay that can hold its traffic, as a sound server slow to answer does.

    hold_relay.py TARGET_PORT PORT_FILE

Listens on a free port of 127.0.0.1, writes it to PORT_FILE, and relays every
connection to TARGET_PORT of 127.0.0.1. Each line read on standard input is a
number of seconds: for that long nothing is passed on in either direction;
what was sent meanwhile waits in the sockets and follows at once after.
scripts/listen.sh puts it between the program and its private PulseAudio.
"""
import selectors
import socket
import sys
import time


def main():
    target = int(sys.argv[1])
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    with open(sys.argv[2], "w") as f:
        f.write(f"{server.getsockname()[1]}\n")

    sel = selectors.DefaultSelector()
    sel.register(server, selectors.EVENT_READ, "accept")
    sel.register(sys.stdin, selectors.EVENT_READ, "hold")
    peers = {}
    held_until = None  # while held, the relayed sockets are not watched

    def watch(sock):
        sel.register(sock, selectors.EVENT_READ, "relay")

    def close(sock):
        other = peers.pop(sock, None)
        for s in (sock, other):
            if s is None:
                continue
            peers.pop(s, None)
            if held_until is None:
                sel.unregister(s)
            s.close()

    while True:
        timeout = None
        if held_until is not None:
            timeout = max(0.0, held_until - time.monotonic())
        for key, _ in sel.select(timeout):
            if key.data == "accept":
                client, _ = server.accept()
                upstream = socket.create_connection(("127.0.0.1", target))
                for s in (client, upstream):
                    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                peers[client], peers[upstream] = upstream, client
                if held_until is None:
                    watch(client)
                    watch(upstream)
            elif key.data == "hold":
                line = sys.stdin.readline()
                if not line:
                    sel.unregister(sys.stdin)
                    continue
                if held_until is None:
                    for s in peers:
                        sel.unregister(s)
                held_until = time.monotonic() + float(line)
            elif key.fileobj in peers:
                sock = key.fileobj
                try:
                    data = sock.recv(65536)
                except OSError:
                    data = b""
                try:
                    if data:
                        peers[sock].sendall(data)
                except OSError:
                    data = b""
                if not data:
                    close(sock)
        if held_until is not None and time.monotonic() >= held_until:
            held_until = None
            for s in peers:
                watch(s)


if __name__ == "__main__":
    main()
