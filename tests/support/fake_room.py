#!/usr/bin/env python3
"""A stand-in for the room process, for the room service's tests: `fake_room.py --config PATH`.

It reads the configuration the service wrote, listens on its port (127.0.0.1), writes the status
file, prints "VORTANA ROOM READY 0.21.0" and speaks just enough of the room's WebSocket side:
"hello" admits a ticket whose SHA-256 stands unexpired in the configuration (each ticket once),
then "welcome"; the creator's "start" writes a checkpoint; "finish" writes a finished status and
a result; "crash" ends the process with exit code 1; "ping" gets "pong".

SIGUSR1 ends it with exit code 0, as the room's idle exit does.
FAKE_ROOM_MODE: "never_ready" listens but never prints the ready line; "fail" exits with 3.
VORTANA_ROOM_PORTS (LOW-HIGH, default 28501-28504) is the range of ports it accepts.
"""
import base64
import hashlib
import json
import os
import signal
import socket
import struct
import sys
import threading
import time

VERSION = "0.21.0"
GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def atomic(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(value, f)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def read_json(path):
    try:
        with open(path) as f:
            value = json.load(f)
        return value if isinstance(value, dict) else None
    except (OSError, ValueError):
        return None


class Room:
    def __init__(self, config_path, config):
        self.config_path = config_path
        self.config = config
        self.lock = threading.Lock()
        self.consumed = set()
        self.members = {}  # id -> {"id", "name", "connected"}
        checkpoint = read_json(config.get("checkpoint", ""))
        self.started = checkpoint is not None
        self.restored = self.started
        self.finished = False

    def write_status(self):
        atomic(self.config["status"], {
            "version": VERSION, "id": self.config.get("id"), "started": self.started,
            "finished": self.finished, "paused": False, "members": list(self.members.values()),
            "elapsed": 0, "restored": self.restored})

    def hello(self, message):
        """The close reason, or None when admitted (the account id is in `self.last`)."""
        ticket = message.get("ticket")
        if message.get("version") != VERSION:
            return "version"
        if not isinstance(ticket, str) or len(ticket) != 64:
            return "ticket"
        digest = hashlib.sha256(ticket.encode()).hexdigest()
        if digest in self.consumed:
            return "ticket"
        permit = (read_json(self.config_path) or {}).get("tickets", {}).get(digest)
        if not isinstance(permit, dict) or permit.get("expires", 0) < time.time():
            return "expired"
        self.consumed.add(digest)
        self.members[permit["id"]] = {"id": permit["id"], "name": permit.get("name", ""),
                                      "connected": True}
        self.last = permit["id"]
        self.write_status()
        return None


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        piece = conn.recv(n - len(data))
        if not piece:
            raise ConnectionError("closed")
        data += piece
    return data


def read_frame(conn):
    head = read_exact(conn, 2)
    opcode = head[0] & 0x0F
    size = head[1] & 0x7F
    if size == 126:
        size = struct.unpack(">H", read_exact(conn, 2))[0]
    elif size == 127:
        size = struct.unpack(">Q", read_exact(conn, 8))[0]
    mask = read_exact(conn, 4) if head[1] & 0x80 else b"\0\0\0\0"
    payload = bytearray(read_exact(conn, size))
    for i in range(len(payload)):
        payload[i] ^= mask[i % 4]
    return opcode, bytes(payload)


def send_frame(conn, opcode, payload):
    head = bytes([0x80 | opcode])
    if len(payload) < 126:
        head += bytes([len(payload)])
    elif len(payload) < 65536:
        head += bytes([126]) + struct.pack(">H", len(payload))
    else:
        head += bytes([127]) + struct.pack(">Q", len(payload))
    conn.sendall(head + payload)


def close(conn, code, reason):
    send_frame(conn, 8, struct.pack(">H", code) + reason.encode()[:100])


def serve(room, conn):
    uid = 0
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            piece = conn.recv(4096)
            if not piece:
                return
            request += piece
        headers = {}
        for line in request.decode(errors="replace").split("\r\n")[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        key = headers.get("sec-websocket-key", "")
        if headers.get("upgrade", "").lower() != "websocket" or not key:
            conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
            return
        accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
        conn.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n").encode())
        while True:
            opcode, payload = read_frame(conn)
            if opcode == 8:
                send_frame(conn, 8, payload[:2])
                return
            if opcode == 9:
                send_frame(conn, 10, payload)
                continue
            if opcode != 1:
                continue
            try:
                message = json.loads(payload)
            except ValueError:
                close(conn, 1008, "format")
                return
            kind = message.get("type")
            with room.lock:
                if kind == "hello":
                    reason = room.hello(message) if not uid else "version"
                    if reason:
                        close(conn, 1008, reason)
                        return
                    uid = room.last
                    send_frame(conn, 1, json.dumps({
                        "type": "welcome", "owner": uid == room.config.get("creator"),
                        "started": room.started, "sequence": 0,
                        "members": list(room.members.values())}).encode())
                elif not uid:
                    close(conn, 1008, "auth")
                    return
                elif kind == "ping":
                    send_frame(conn, 1, b'{"type": "pong"}')
                elif kind == "crash":
                    os._exit(1)
                elif kind == "start" and uid == room.config.get("creator"):
                    room.started = True
                    atomic(room.config["checkpoint"], {"fake": True})
                    room.write_status()
                elif kind == "finish":
                    room.finished = True
                    atomic(room.config["result"], {
                        "version": VERSION, "room": room.config.get("id"), "elapsed": 1.0,
                        "winner": 0, "cooperative": room.config.get("cooperative", False),
                        "rows": [{"id": uid, "name": room.members[uid]["name"], "won": True,
                                  "stats": {}}]})
                    room.write_status()
    except (ConnectionError, OSError):
        pass
    finally:
        with room.lock:
            if uid in room.members:
                room.members[uid]["connected"] = False
                room.write_status()
        conn.close()


def main(argv):
    if "--config" not in argv[:-1]:
        return 2
    config_path = argv[argv.index("--config") + 1]
    config = read_json(config_path)
    low, _, high = os.environ.get("VORTANA_ROOM_PORTS", "28501-28504").partition("-")
    if not config or not int(low) <= config.get("port", 0) <= int(high):
        return 2
    mode = os.environ.get("FAKE_ROOM_MODE", "")
    if mode == "fail":
        return 3
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(("127.0.0.1", config["port"]))
    except OSError:
        return 2
    listener.listen(16)
    signal.signal(signal.SIGUSR1, lambda *_: os._exit(0))
    room = Room(config_path, config)
    room.write_status()
    if mode != "never_ready":
        print("VORTANA ROOM READY " + VERSION, flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(room, conn), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
