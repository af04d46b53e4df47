"""Many and misbehaving peers: 500 connections that never say hello, a reader that never reads,
a crowd of hostile frames and a rush of hellos, while an ordinary player is served on time."""
import asyncio
import json
import random
import time

import websockets

from registry import case
from room_harness import VERSION


class Heartbeat:
    """Pings the room through an admitted client and records the slowest answer."""

    def __init__(self, client):
        self.client = client
        self.worst = 0.0
        self.task = asyncio.ensure_future(self._run())

    async def _run(self):
        self.error = None
        try:
            while True:
                sent = time.monotonic()
                await self.client.send({"type": "ping"})
                await self.client.next("pong", timeout=10)
                self.worst = max(self.worst, time.monotonic() - sent)
                await asyncio.sleep(0.25)
        except Exception as error:  # kept for check(); the case may have ended first
            self.error = error

    def check(self, limit=1.0):
        if self.task.done() and self.error is not None:
            raise AssertionError(f"the ordinary player lost its pongs: {self.error}")
        self.task.cancel()
        assert self.worst < limit, f"a pong took {self.worst:.2f} s"


async def quiet_connection(url):
    # Timed from before the connection is made, so the time is never shorter than the room's.
    opened = time.monotonic()
    ws = await websockets.connect(url, ping_interval=None, compression=None, open_timeout=20,
                                  close_timeout=1)
    try:
        async for _ in ws:
            pass
    except websockets.ConnectionClosed:
        pass
    await ws.wait_closed()
    return ws.close_code, ws.close_reason, time.monotonic() - opened


def stalling_until_close(room, kind):
    """A raw connection that never completes a message: it sends protocol pings every second,
    or the first bytes of a frame and nothing more. Returns the close and the time it took."""
    opened = time.monotonic()
    raw = room.raw_client()
    if kind == "half_frame":
        raw.sock.sendall(raw.frame(0x1, b"x" * 100)[:20])
    while time.monotonic() - opened < 25:
        try:
            opcode, payload = raw.read_frame(time.monotonic() + 1)
        except AssertionError as error:
            if "in time" not in str(error):
                raise
            if kind == "pinging":
                raw.send(0x9, b"still here")
            continue
        if opcode == 0x8:
            return int.from_bytes(payload[:2], "big"), payload[2:].decode(), time.monotonic() - opened
    raise AssertionError(f"{kind} connection not closed after 25 s")


@case("load", timeout=60)
async def five_hundred_connections_that_never_say_hello(env):
    room = env.new_room(slots=2, creator=1)
    player, _ = await room.join(1)
    beat = Heartbeat(player)
    stalls = [asyncio.ensure_future(asyncio.to_thread(stalling_until_close, room, kind))
              for kind in ("pinging", "half_frame") for _ in range(5)]
    tasks = []
    for _ in range(5):
        tasks += [asyncio.ensure_future(quiet_connection(room.url())) for _ in range(100)]
        await asyncio.sleep(0.05)
    results = await asyncio.gather(*tasks, *stalls, return_exceptions=True)
    failures = [r for r in results if isinstance(r, BaseException)]
    assert not failures, f"{len(failures)} connections failed: {failures[:3]}"
    wrong = [r for r in results if (r[0], r[1]) != (1008, "timeout")]
    assert not wrong, f"{len(wrong)} closed otherwise, e.g. {wrong[:3]}"
    # The room counts its frame times, which may run a little ahead of the wall clock.
    early = [r[2] for r in results if r[2] < 14.5]
    late = [r[2] for r in results if r[2] > 19.0]
    assert not early and not late, f"closed after {min(r[2] for r in results):.1f} to " \
                                   f"{max(r[2] for r in results):.1f} s, expected 15 s"
    beat.check()


@case("load", timeout=40)
async def reader_that_never_reads_does_not_block_the_room(env):
    room = env.new_room(slots=3, cooperative=True, bots=1, creator=1)
    room.config.approve(1, 2)
    player, _ = await room.join(1, auto_ack=True)
    await player.send({"type": "start"})
    await player.next("state", timeout=10)
    slow = room.raw_client(receive_buffer=4096)
    slow.send_text({"type": "hello", "version": VERSION, "ticket": room.ticket(2)})
    beat = Heartbeat(player)
    # Each answer is a whole world snapshot; nobody reads them.
    for _ in range(300):
        if not slow.send_text({"type": "landing_preview", "target": -1}):
            break
        slow.send_text({"type": "ping"})
        await asyncio.sleep(0.005)
    counted = len(player.states)
    await asyncio.sleep(2.0)
    beat.check()
    assert len(player.states) - counted >= 12, f"{len(player.states) - counted} states in 2 s"
    slow.close()
    await asyncio.sleep(0.3)
    await player.send({"type": "ping"})
    await player.next("pong")


@case("load", timeout=40)
async def crowd_of_hostile_frames(env):
    room = env.new_room(slots=2, creator=1)
    player, _ = await room.join(1)
    beat = Heartbeat(player)

    def one(i):
        rng = random.Random(i)
        raw = room.raw_client()
        kind = i % 4
        if kind == 0:
            raw.send(0x2, bytes(rng.randrange(256) for _ in range(rng.randrange(1, 2000))))
        elif kind == 1:
            raw.send(0x1, bytes(rng.randrange(32, 127) for _ in range(rng.randrange(1, 500))))
        elif kind == 2:
            raw.send(0x1, b"x" * 30000)
        else:
            raw.send(0x1, json.dumps([{"type": "ping"}] * rng.randrange(1, 50)).encode())
        return raw.read_until_close(10)

    results = await asyncio.gather(*(asyncio.to_thread(one, i) for i in range(60)))
    want = {0: (1008, "format"), 1: (1008, "format"), 2: (1008, "size"), 3: (1008, "format")}
    bad = [(i, r) for i, r in enumerate(results) if r != want[i % 4]]
    assert not bad, bad[:5]
    beat.check()


@case("load", timeout=40)
async def rush_of_hellos_for_more_accounts_than_seats(env):
    room = env.new_room(slots=5, creator=1)
    tickets = [room.config.ticket(100 + i) for i in range(60)]

    async def attempt(ticket):
        client = await room.connect()
        await client.send({"type": "hello", "version": VERSION, "ticket": ticket})
        try:
            await client.next("welcome", timeout=10)
            return "welcome"
        except Exception:
            return (client.close_code, client.close_reason)

    outcomes = await asyncio.gather(*(attempt(t) for t in tickets))
    assert outcomes.count("welcome") == 5, outcomes
    assert outcomes.count((1008, "full")) == 55, [o for o in outcomes if o != "welcome"][:5]
    status = room.status()
    assert len(status["members"]) == 5, status["members"]


BROKEN_HANDSHAKES = {
    "plain_http": b"GET / HTTP/1.1\r\nHost: x\r\n\r\n",
    "no_key": b"GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              b"Sec-WebSocket-Version: 13\r\n\r\n",
    "half_request": b"GET / HTTP/1.1\r\nHost: x\r\nUpg",
    "random_bytes": bytes(random.Random(3).randrange(256) for _ in range(3000)),
    "silent": b"",
    "huge_header": b"GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + b"a" * 200000 + b"\r\n\r\n",
}


@case("load", timeout=40)
async def broken_handshakes_do_not_disturb_the_room(env):
    import socket
    room = env.new_room(slots=2, creator=1)
    player, _ = await room.join(1)
    beat = Heartbeat(player)
    sockets = []
    for payload in BROKEN_HANDSHAKES.values():
        for _ in range(8):
            s = socket.socket()
            s.setblocking(False)
            await asyncio.get_running_loop().sock_connect(s, ("127.0.0.1", room.port))
            try:
                await asyncio.wait_for(asyncio.get_running_loop().sock_sendall(s, payload), 2)
            except (OSError, asyncio.TimeoutError):
                pass
            sockets.append(s)
    await asyncio.sleep(2.0)
    # A proper client is still admitted while the broken ones hang around.
    late, welcome = await room.join(2)
    assert welcome["members"][1]["id"] == 2, welcome
    beat.check()
    for s in sockets:
        s.close()
