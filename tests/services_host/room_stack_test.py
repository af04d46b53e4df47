#!/usr/bin/env python3
"""The room service through the whole local stack: scripts/services starts nginx (TLS from its
local CA) and vortana-services with the fake room (tests/support/fake_room.py, or the program
named as the third argument) as its room program. Two accounts create, list and join a room over
verified HTTPS; their WebSocket upgrades through "/vortana/ws/<code>" reach the room and carry
its frames both ways; a ticket is admitted once; an unknown code is refused before any room; a
started room killed with -9 is restarted from its checkpoint and taken again by a fresh join; no
ticket is written in the clear; and a stop leaves no process behind.

Usage: room_stack_test.py SCRIPTS_SERVICES VORTANA_SERVICES [ROOM_PROGRAM]
"""
import base64
import json
import os
import shutil
import socket
import ssl
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stack_test import Stack, UrllibClient, our_processes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_ROOM = os.path.join(HERE, "..", "support", "fake_room.py")


def free_port_run(count):
    """`count` free ports in a row on 127.0.0.1, in 10000..19999: below the system's ephemeral
    range, where another test's outgoing connection could take one meanwhile."""
    slots = 10000 // count
    for i in range(slots):
        base = 10000 + ((os.getpid() + i) % slots) * count
        try:
            held = []
            for port in range(base, base + count):
                s = socket.socket()
                s.bind(("127.0.0.1", port))
                held.append(s)
            for s in held:
                s.close()
            return base
        except OSError:
            for s in held:
                s.close()
    raise RuntimeError("no free ports")


class WebSocket:
    """A minimal client over verified TLS: masked text frames out, frames in."""

    def __init__(self, host, port, path, cafile):
        context = ssl.create_default_context(cafile=cafile)
        raw = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock = context.wrap_socket(raw, server_hostname=host)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            piece = self.sock.recv(1)
            if not piece:
                break
            head += piece
        self.status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/") else 0

    def send(self, value):
        payload = json.dumps(value).encode()
        mask = os.urandom(4)
        head = bytes([0x81])
        if len(payload) < 126:
            head += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def exact(self, n):
        data = b""
        while len(data) < n:
            piece = self.sock.recv(n - len(data))
            if not piece:
                raise ConnectionError("closed")
            data += piece
        return data

    def receive(self):
        """(opcode, payload); a close frame's payload is (code, reason)."""
        head = self.exact(2)
        size = head[1] & 0x7F
        if size == 126:
            size = struct.unpack(">H", self.exact(2))[0]
        elif size == 127:
            size = struct.unpack(">Q", self.exact(8))[0]
        payload = self.exact(size)
        if head[0] & 0x0F == 8:
            return 8, (struct.unpack(">H", payload[:2])[0], payload[2:].decode())
        return head[0] & 0x0F, payload

    def receive_type(self, *wanted):
        """The next close frame or text message of a wanted type; lobbies and states between
        are passed over."""
        for _ in range(1000):
            opcode, payload = self.receive()
            if opcode == 8:
                return opcode, payload
            if opcode == 1 and json.loads(payload).get("type") in wanted:
                return opcode, json.loads(payload)
        raise RuntimeError("no such message")

    def close(self):
        self.sock.close()


def room_pid(data, code):
    """The pid of the room's process, as the services logged it when they started it."""
    pid = 0
    with open(os.path.join(data, "stack", "services.log"), errors="replace") as f:
        for line in f:
            if line.startswith(f"room {code}: running on port") and "(pid " in line:
                pid = int(line.rsplit("(pid ", 1)[1].rstrip(")\n"))
    return pid


def main(script, binary, room_program):
    failures = []
    checks = 0

    def check(condition, what):
        nonlocal checks
        checks += 1
        if not condition:
            failures.append(what)
            print("FAIL:", what)

    data = tempfile.mkdtemp(prefix="vortana-rooms-")
    stack = Stack(script, binary, data)
    low = free_port_run(3)
    stack.env["VORTANA_ROOM_BIN"] = room_program
    stack.env["VORTANA_ROOM_PORTS"] = f"{low}-{low + 2}"
    stack.env.pop("FAKE_ROOM_MODE", None)
    https_port = int(stack.env["VORTANA_HTTPS_PORT"])
    client = UrllibClient()
    try:
        started = stack.run("start")
        print(started.stdout, started.stderr)
        check(started.returncode == 0, "scripts/services start succeeds")
        ca = os.path.join(data, "tls", "ca.pem")

        def call(method, path, body=None, token=None):
            headers = {"Content-Type": "application/json", "X-VG-Client": "vortana"}
            if token:
                headers["X-VG-Session"] = token
            status, _, payload = client.call(method, stack.host + path, body, headers, ca)
            try:
                return status, json.loads(payload)
            except ValueError:
                return status, None

        tokens = {}
        for name in ("Ayla", "Bora"):
            call("POST", "/api/index.php?action=register",
                 {"username": name, "password": "long enough"})
            _, reply = call("POST", "/api/index.php?action=login",
                            {"username": name, "password": "long enough"})
            tokens[name] = (reply or {}).get("token", "")
        service = "/vortana/service/"
        status, reply = call("GET", service + "rooms")
        check(status == 401 and reply == {"ok": False, "error": "sign_in"},
              f"rooms without a session: {status} {reply}")

        status, made = call("POST", service + "create",
                            {"version": "0.21.0", "slots": 2, "bots": 1, "cooperative": False},
                            tokens["Ayla"])
        code = (made or {}).get("code", "")
        check(status == 200 and made.get("ok") is True and len(made.get("ticket", "")) == 64,
              f"create: {status} {made}")
        check(made.get("ws") == f"wss://localhost:{https_port}/vortana/ws/{code}",
              f"the room's address is on the host: {made.get('ws')}")
        status, listed = call("GET", service + "rooms", token=tokens["Bora"])
        check(status == 200 and listed.get("rooms") ==
              [{"name": "Ayla", "players": 1, "slots": 2, "code": code}], f"rooms: {listed}")
        status, joined = call("POST", service + "join", {"version": "0.21.0", "code": code},
                              tokens["Bora"])
        check(status == 200 and joined.get("code") == code, f"join: {status} {joined}")

        path = f"/vortana/ws/{code}"
        first = WebSocket("localhost", https_port, path, ca)
        check(first.status == 101, f"the upgrade through nginx reaches the room: {first.status}")
        first.send({"type": "hello", "version": "0.21.0", "ticket": made["ticket"]})
        opcode, welcome = first.receive_type("welcome")
        check(opcode == 1 and welcome.get("owner") is True, f"welcome for the creator: {welcome}")
        first.send({"type": "ping"})
        check(first.receive_type("pong") == (1, {"type": "pong"}), "frames pass both ways unchanged")

        again = WebSocket("localhost", https_port, path, ca)
        again.send({"type": "hello", "version": "0.21.0", "ticket": made["ticket"]})
        check(again.receive_type() == (8, (1008, "ticket")), "a ticket is admitted once")
        again.close()
        second = WebSocket("localhost", https_port, path, ca)
        second.send({"type": "hello", "version": "0.21.0", "ticket": joined["ticket"]})
        opcode, welcome = second.receive_type("welcome")
        check(opcode == 1 and welcome.get("owner") is False, f"Bora is welcomed: {welcome}")

        missing = WebSocket("localhost", https_port, "/vortana/ws/ABCDEF", ca)
        check(missing.status == 404, f"an unknown room is refused: {missing.status}")
        missing.close()

        # The creator starts (the room saves its checkpoint), then the room is killed.
        first.send({"type": "start"})
        checkpoint = os.path.join(data, "rooms", code, "checkpoint.json")
        deadline = time.time() + 15
        while not os.path.exists(checkpoint) and time.time() < deadline:
            time.sleep(0.05)
        check(os.path.exists(checkpoint), "the started room saved its checkpoint")
        pid = room_pid(data, code)
        check(pid > 0, "the services logged the room's pid")
        killed_at = time.time()
        if pid > 0:
            os.kill(pid, 9)
        for ws in (first, second):
            try:
                for _ in range(10000):
                    ws.receive()
                check(False, "the crash ends the connections")
            except (ConnectionError, OSError):
                pass
            ws.close()
        # A fresh join (as the client's reconnect makes) reaches the restarted room.
        rejoined, deadline = None, time.time() + 15
        while time.time() < deadline:
            status, rejoined = call("POST", service + "join", {"version": "0.21.0", "code": code},
                                    tokens["Bora"])
            if status == 200:
                break
            time.sleep(0.2)
        check(status == 200, f"join after the crash: {status} {rejoined}")
        print(f"kill -9 to an answered join on the restarted room: {time.time() - killed_at:.2f} s")
        back = WebSocket("localhost", https_port, path, ca)
        back.send({"type": "hello", "version": "0.21.0", "ticket": rejoined.get("ticket", "")})
        opcode, welcome = back.receive_type("welcome")
        check(opcode == 1 and welcome.get("started") is True,
              f"the restarted room continues from its checkpoint: {welcome}")
        check(room_pid(data, code) not in (0, pid), "the room runs in a new process")
        back.close()
        with open(os.path.join(data, "rooms", code, "room.json")) as f:
            config_text = f.read()
        check(rejoined.get("ticket", "-") not in config_text and made["ticket"] not in config_text,
              "the configuration holds no ticket in the clear")
        log = ""
        for name in ("stack/services.log", "stack/access.log", "stack/error.log"):
            with open(os.path.join(data, name), errors="replace") as f:
                log += f.read()
        check(all(t not in log for t in (made["ticket"], joined["ticket"], rejoined["ticket"])),
              "no ticket is logged")
    finally:
        stopped = stack.run("stop")
        check(stopped.returncode == 0, "scripts/services stop succeeds")
        time.sleep(0.2)
        left = our_processes(data)
        check(not left, f"no process is left: {left}")
        for pid, _ in left:
            os.kill(pid, 9)
        shutil.rmtree(data, ignore_errors=True)

    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2],
                  os.path.abspath(sys.argv[3] if len(sys.argv) == 4 else FAKE_ROOM)))
