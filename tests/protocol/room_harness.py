"""Drives the real room process over real WebSockets on 127.0.0.1: writes its configuration
(tickets stored only as SHA-256 hashes), starts it on a free port of the allowed range, waits for
its ready line, and talks to it through a websockets client or a raw socket that can send frames
no library would."""
import asyncio
import base64
import contextlib
import hashlib
import json
import os
import random
import secrets
import signal
import socket
import struct
import subprocess
import threading
import time

import websockets

from state_codec import Decoder

VERSION = "0.21.0"
READY_LINE = "VORTANA ROOM READY " + VERSION
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def port_range():
    low, _, high = os.environ.get("VORTANA_ROOM_PORTS", "28501-28504").partition("-")
    return range(int(low), int(high or low) + 1)


def port_is_free(port):
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def ticket_hash(ticket):
    return hashlib.sha256(ticket.encode()).hexdigest()


def new_ticket():
    return secrets.token_hex(32)


_catalogue = None


def english(source):
    """The English entry of a Turkish source text, None when the catalogue lacks it."""
    global _catalogue
    if _catalogue is None:
        with open(os.path.join(SOURCE_DIR, "assets", "i18n", "en.json"), encoding="utf-8") as f:
            _catalogue = json.load(f)
    return _catalogue.get(source)


def both_languages(source):
    return {source, english(source)} - {None}


class RoomConfig:
    """The room's configuration file; `tickets` and `approved` may change while the room runs."""

    def __init__(self, folder, port=None, slots=2, bots=0, cooperative=False, creator=1, room_id="r1",
                 **extra):
        self.folder = folder
        self.path = os.path.join(folder, "room.json")
        self.data = {
            "port": port,
            "checkpoint": os.path.join(folder, "checkpoint.json"),
            "status": os.path.join(folder, "status.json"),
            "result": os.path.join(folder, "result.json"),
            "id": room_id, "slots": slots, "bots": bots, "cooperative": cooperative,
            "creator": creator, "tickets": {}, "approved": {},
        }
        self.data.update(extra)

    def ticket(self, account, name=None, expires_in=3600, expires=None):
        ticket = new_ticket()
        permit = {"id": account, "name": name or f"Oyuncu {account}"}
        if expires is not None or expires_in is not None:
            permit["expires"] = expires if expires is not None else int(time.time()) + expires_in
        self.data["tickets"][ticket_hash(ticket)] = permit
        self.write()
        return ticket

    def approve(self, *accounts):
        for account in accounts:
            self.data["approved"][str(account)] = True
        self.write()

    def write(self, raw=None):
        text = raw if raw is not None else json.dumps(self.data)
        with open(self.path + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(self.path + ".tmp", self.path)

    def read_json(self, key):
        with open(self.data[key], encoding="utf-8") as f:
            return json.load(f)


class RoomProcess:
    """One vortana-room process; stdout is drained by a thread so the room never blocks on it."""

    def __init__(self, binary, config, args=None, environment=None):
        self.environment = environment or {}  # None as a value removes the variable
        self.binary = binary
        self.config = config
        self.args = args
        self.proc = None
        self.lines = []
        self.ready = threading.Event()
        self.stderr_path = os.path.join(config.folder, "room.stderr")

    def start(self, timeout=30.0, pick_port=True):
        deadline = time.monotonic() + 90.0
        attempts = 0
        while True:
            if pick_port:
                free = [p for p in port_range() if port_is_free(p)]
                if not free:
                    if time.monotonic() > deadline:
                        raise AssertionError("no free room port in range")
                    time.sleep(0.2)
                    continue
                self.config.data["port"] = free[0]
                self.config.write()
            code = self.launch(timeout)
            if code is None:
                return self
            # With a configuration of ours, exit 2 means another process took the port between
            # the probe and the listen (and may have let it go again since): try again.
            attempts += 1
            if pick_port and code == 2 and attempts < 20 and time.monotonic() < deadline:
                time.sleep(random.uniform(0.05, 0.3))
                continue
            raise AssertionError(f"room exited with {code} before its ready line; "
                                 f"stdout {self.lines[-5:]!r}; stderr {self.stderr_tail()!r}")

    def launch(self, timeout):
        """Starts the process; None once ready, else its exit code."""
        self.lines, self.ready = [], threading.Event()
        args = self.args if self.args is not None else ["--config", self.config.path]
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        for key, value in self.environment.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        self._close_files()
        self.stderr_file = open(self.stderr_path, "ab")
        self.proc = subprocess.Popen([self.binary] + args, stdout=subprocess.PIPE,
                                     stderr=self.stderr_file, stdin=subprocess.DEVNULL, env=env)
        threading.Thread(target=self._drain, args=(self.proc,), daemon=True).start()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.ready.wait(0.02):
                return None
            if self.proc.poll() is not None:
                time.sleep(0.05)
                return None if self.ready.is_set() else self.proc.returncode
        self.kill()
        raise AssertionError(f"no ready line within {timeout} s; stdout {self.lines[-5:]!r}")

    def _drain(self, proc):
        for raw in proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            if line.strip() == READY_LINE:
                self.ready.set()
        proc.stdout.close()

    @property
    def port(self):
        return self.config.data["port"]

    def url(self):
        return f"ws://127.0.0.1:{self.port}/"

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """SIGTERM, then kill -9 when it does not end promptly."""
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            if self.wait_exit(5.0) is None:
                self.kill()
        self._close_files()

    def kill(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait(10)
        self._close_files()

    def _close_files(self):
        if getattr(self, "stderr_file", None) is not None:
            self.stderr_file.close()
            self.stderr_file = None

    def stderr_tail(self, size=2000):
        with contextlib.suppress(OSError), open(self.stderr_path, "rb") as f:
            return f.read()[-size:].decode("utf-8", "replace")
        return ""

    def sanitizer_report(self):
        text = self.stderr_tail(1 << 20)
        for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
            if marker in text:
                return text[text.index(marker):][:1500]
        return None


class Closed(Exception):
    pass


class Client:
    """A websockets connection with a reader task: every message is queued, states are decoded
    and optionally acknowledged, and the close code and reason are kept."""

    def __init__(self, ws, auto_ack=False):
        self.ws = ws
        self.auto_ack = auto_ack
        self.queue = asyncio.Queue()
        self.decoder = Decoder()
        self.views = []          # decoded views in arrival order
        self.states = []         # raw state packets in arrival order
        self.refused = []        # state packets the decoder refused
        self.reader = asyncio.ensure_future(self._read())

    @classmethod
    async def open(cls, room, auto_ack=False, **options):
        options.setdefault("open_timeout", 5)
        ws = await websockets.connect(room.url(), ping_interval=None, compression=None,
                                      max_size=None, close_timeout=1, max_queue=None, **options)
        return cls(ws, auto_ack)

    async def _read(self):
        try:
            async for raw in self.ws:
                try:
                    message = json.loads(raw)
                except (ValueError, TypeError):
                    message = {"type": "<not json>", "raw": raw}
                if isinstance(message, dict) and message.get("type") == "state":
                    self.states.append(message)
                    view = self.decoder.decode(message)
                    if view:
                        self.views.append(view)
                        if self.auto_ack:
                            await self.send({"type": "ack", "sequence": message["sequence"]})
                    else:
                        self.refused.append(message)
                await self.queue.put(message)
        except websockets.ConnectionClosed:
            pass
        finally:
            await self.queue.put(None)

    async def send(self, message):
        await self.ws.send(message if isinstance(message, (str, bytes)) else json.dumps(message))

    async def hello(self, ticket, version=VERSION):
        await self.send({"type": "hello", "version": version, "ticket": ticket})
        return await self.next("welcome")

    async def next(self, *types, timeout=3.0):
        """The next message of one of the types (any type when none), skipping others."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no {types or 'message'} within {timeout} s")
            try:
                message = await asyncio.wait_for(self.queue.get(), left)
            except asyncio.TimeoutError:
                raise AssertionError(f"no {types or 'message'} within {timeout} s") from None
            if message is None:
                await self.queue.put(None)
                raise Closed(f"closed {self.close_code} {self.close_reason!r} while waiting for {types}")
            if not types or message.get("type") in types:
                return message

    async def none_of(self, *types, within=0.5):
        """Asserts that no message of the types arrives within the time."""
        try:
            message = await self.next(*types, timeout=within)
        except (AssertionError, Closed):
            return
        raise AssertionError(f"unexpected {message.get('type')}: {str(message)[:300]}")

    async def closed(self, timeout=3.0):
        try:
            await asyncio.wait_for(asyncio.shield(self.reader), timeout)
        except asyncio.TimeoutError:
            raise AssertionError(f"connection still open after {timeout} s") from None
        with contextlib.suppress(Exception):
            await asyncio.wait_for(self.ws.wait_closed(), 2)
        return self.close_code, self.close_reason

    async def expect_close(self, reason, code=1008, timeout=3.0):
        got = await self.closed(timeout)
        if got != (code, reason):
            raise AssertionError(f"closed with {got}, expected {(code, reason)}")

    @property
    def close_code(self):
        return self.ws.close_code

    @property
    def close_reason(self):
        return self.ws.close_reason

    @property
    def open_now(self):
        return not self.reader.done()

    async def close(self):
        with contextlib.suppress(Exception):
            await asyncio.wait_for(self.ws.close(), 2)
        self.reader.cancel()


class RawClient:
    """A WebSocket client over a plain socket, for frames no library sends (binary, bad UTF-8,
    oversized, fragmented) and for a reader that never reads."""

    def __init__(self, port, receive_buffer=None):
        self.sock = socket.socket()
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(5)
        self.sock.connect(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise AssertionError("handshake refused")
            head += chunk
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise AssertionError(f"handshake refused: {head[:200]!r}")
        self.pending = b""

    @staticmethod
    def frame(opcode, payload, fin=True):
        mask = os.urandom(4)
        head = bytes([(0x80 if fin else 0) | opcode])
        size = len(payload)
        if size < 126:
            head += bytes([0x80 | size])
        elif size < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", size)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", size)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload)) if size < 65536 \
            else (int.from_bytes(payload, "big") ^ int.from_bytes((mask * (size // 4 + 1))[:size], "big")
                  ).to_bytes(size, "big")
        return head + mask + masked

    def send(self, opcode, payload, fin=True):
        """Sends one frame; False when the room already closed the socket under it."""
        try:
            self.sock.sendall(self.frame(opcode, payload, fin))
            return True
        except OSError:
            return False

    def send_text(self, message):
        return self.send(0x1, (message if isinstance(message, str) else json.dumps(message)).encode())

    def _read_exact(self, size, deadline):
        while len(self.pending) < size:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                raise AssertionError("no close frame in time") from None
            except ConnectionResetError:
                raise AssertionError("connection reset without a close frame") from None
            if not chunk:
                raise AssertionError("connection dropped without a close frame")
            self.pending += chunk
        data, self.pending = self.pending[:size], self.pending[size:]
        return data

    def read_frame(self, deadline):
        b0, b1 = self._read_exact(2, deadline)
        size = b1 & 0x7F
        if size == 126:
            size = struct.unpack(">H", self._read_exact(2, deadline))[0]
        elif size == 127:
            size = struct.unpack(">Q", self._read_exact(8, deadline))[0]
        return b0 & 0x0F, self._read_exact(size, deadline)

    def read_until_close(self, timeout=3.0):
        """Skips data frames; returns (code, reason) of the room's close frame."""
        deadline = time.monotonic() + timeout
        while True:
            opcode, payload = self.read_frame(deadline)
            if opcode == 0x8:
                code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else None
                return code, payload[2:].decode("utf-8", "replace")

    def read_message(self, timeout=3.0):
        deadline = time.monotonic() + timeout
        while True:
            opcode, payload = self.read_frame(deadline)
            if opcode == 0x1:
                return json.loads(payload)
            if opcode == 0x8:
                raise Closed(payload[:2])

    def expect_close(self, reason, code=1008, timeout=3.0):
        got = self.read_until_close(timeout)
        if got != (code, reason):
            raise AssertionError(f"closed with {got}, expected {(code, reason)}")

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.close()


class Room:
    """A configuration, its process and the clients opened on it, closed together."""

    def __init__(self, binary, folder, **config):
        os.makedirs(folder, exist_ok=True)
        self.config = RoomConfig(folder, **config)
        self.config.write()
        self.process = RoomProcess(binary, self.config)
        self.clients = []
        self.raw = []

    def start(self):
        self.process.start()
        return self

    def url(self):
        return self.process.url()

    @property
    def port(self):
        return self.process.port

    def ticket(self, account, **permit):
        return self.config.ticket(account, **permit)

    async def connect(self, auto_ack=False):
        client = await Client.open(self, auto_ack)
        self.clients.append(client)
        return client

    async def join(self, account, auto_ack=False, name=None):
        """A connection admitted for the account, and its welcome."""
        client = await self.connect(auto_ack)
        welcome = await client.hello(self.ticket(account, name=name))
        return client, welcome

    def raw_client(self, receive_buffer=None):
        client = RawClient(self.port, receive_buffer)
        self.raw.append(client)
        return client

    async def close_clients(self):
        clients, self.clients = self.clients, []
        await asyncio.gather(*(c.close() for c in clients), return_exceptions=True)
        for raw in self.raw:
            raw.close()
        self.raw = []

    def status(self):
        return self.read_soon("status")

    def checkpoint(self):
        return self.read_soon("checkpoint")

    def read_soon(self, key, timeout=1.0):
        """A file the room writes just after its answer: allowed a moment to appear."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.config.read_json(key)
            except FileNotFoundError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)

    async def stop(self):
        await self.close_clients()
        self.process.stop()
