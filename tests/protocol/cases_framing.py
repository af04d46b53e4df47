"""Frames: anything that is not one JSON object closes with "format", anything above 16384
bytes with "size", before and after admission, and the room serves on."""
import asyncio
import json
import os
import random
import time

from registry import case
from room_harness import VERSION

ROOM = {"slots": 5, "creator": 1, "room_id": "frames"}
LIMIT = 16384

NOT_AN_OBJECT = {
    "array": "[]", "array_of_object": '[{"type": "ping"}]', "number": "1", "string": '"hello"',
    "null": "null", "true": "true", "open_brace": "{", "empty": "", "space": " ",
    "trailing_brace": '{"type": "ping"}}', "two_objects": '{"type": "ping"} {"type": "ping"}',
    "nan_literal": '{"type": "ping", "x": NaN}', "bare_word": "ping", "single_quotes": "{'type': 'ping'}",
    "unclosed_string": '{"type": "ping', "comment": '{"type": "ping"} // hi',
}


async def admitted_raw(room, account=1):
    raw = room.raw_client()
    raw.send_text({"type": "hello", "version": VERSION, "ticket": room.ticket(account)})
    while raw.read_message().get("type") != "welcome":
        pass
    return raw


def expect_format_close(raw, utf8=False):
    code, reason = raw.read_until_close()
    # A text frame that is not UTF-8 may instead be failed by the WebSocket layer itself with
    # 1007, as the WebSocket standard asks; either way it must be a clean close, not a drop.
    if utf8 and code == 1007:
        return
    assert (code, reason) == (1008, "format"), f"closed with {(code, reason)}, expected (1008, 'format')"


@case("framing", room=ROOM, table={f"{k}_{when}": {"text": v, "admitted": when == "admitted"}
                                   for k, v in NOT_AN_OBJECT.items() for when in ("before", "admitted")})
async def not_a_json_object_closes_with_format(env, text, admitted):
    raw = await admitted_raw(env.room) if admitted else env.room.raw_client()
    raw.send(0x1, text.encode())
    await asyncio.to_thread(expect_format_close, raw)


def padded(message, size):
    body = json.dumps(dict(message, pad=""))
    return json.dumps(dict(message, pad="x" * (size - len(body)))).encode()


SIZES = {"16385": LIMIT + 1, "20000": 20000, "65536": 65536, "65537": 65537, "1MiB": 1 << 20,
         "16MiB": 16 << 20}


@case("framing", room=ROOM, timeout=40, table={f"{k}_{when}": {"size": v, "admitted": when == "admitted"}
                                               for k, v in SIZES.items() for when in ("before", "admitted")})
async def oversized_frame_closes_with_size(env, size, admitted):
    raw = await admitted_raw(env.room) if admitted else env.room.raw_client()
    # The room may close before the whole frame is sent; the close frame is what counts.
    await asyncio.to_thread(raw.send, 0x1, padded({"type": "ping"}, size))
    await asyncio.to_thread(raw.expect_close, "size", 1008, 10.0)


@case("framing", room=ROOM)
async def frame_of_exactly_the_limit_is_read(env):
    raw = env.room.raw_client()
    ticket = env.room.ticket(1)
    hello = padded({"type": "hello", "version": VERSION, "ticket": ticket}, LIMIT)
    assert len(hello) == LIMIT
    raw.send(0x1, hello)
    assert raw.read_message()["type"] == "welcome"
    raw.send(0x1, padded({"type": "ping"}, LIMIT))
    while raw.read_message()["type"] != "pong":
        pass


@case("framing", room=ROOM)
async def ping_of_exactly_the_limit_before_hello_is_auth_not_size(env):
    raw = env.room.raw_client()
    raw.send(0x1, padded({"type": "ping"}, LIMIT))
    await asyncio.to_thread(raw.expect_close, "auth")


@case("framing", room=ROOM, table={f"seed{s}_{w}": {"seed": s, "admitted": w == "admitted"}
                                   for s in range(6) for w in ("before", "admitted")})
async def binary_frame_of_random_bytes_closes_with_format(env, seed, admitted):
    raw = await admitted_raw(env.room) if admitted else env.room.raw_client()
    rng = random.Random(seed)
    raw.send(0x2, bytes(rng.randrange(256) for _ in range(rng.choice([1, 7, 300, 4000]))))
    await asyncio.to_thread(expect_format_close, raw)


@case("framing", room=ROOM)
async def oversized_binary_frame_closes_with_size(env):
    raw = env.room.raw_client()
    raw.send(0x2, os.urandom(LIMIT + 100))
    await asyncio.to_thread(raw.expect_close, "size")


@case("framing", room=ROOM, table={f"seed{s}": {"seed": s} for s in range(8)})
async def text_frame_of_random_bytes_closes(env, seed):
    rng = random.Random(100 + seed)
    payload = bytes(rng.randrange(256) for _ in range(rng.choice([2, 50, 1000])))
    raw = await admitted_raw(env.room) if seed % 2 else env.room.raw_client()
    raw.send(0x1, payload)
    await asyncio.to_thread(expect_format_close, raw, True)


TRUNCATED_UTF8 = {
    "two_of_three_bytes": b'{"type": "ping", "x": "\xe2\x82"}',
    "lead_byte_at_end": b'{"type": "ping"}\xc3',
    "lone_continuation": b'{"type": "\x80ping"}',
    "overlong_slash": b'{"type": "ping", "x": "\xc0\xaf"}',
    "surrogate_half": b'{"type": "ping", "x": "\xed\xa0\x80"}',
    "hello_with_cut_name": b'{"type": "hello", "version": "0.21.0", "ticket": "\xe2\x82"}',
}


@case("framing", room=ROOM, table={f"{k}_{w}": {"payload": v, "admitted": w == "admitted"}
                                   for k, v in TRUNCATED_UTF8.items() for w in ("before", "admitted")})
async def invalid_utf8_closes(env, payload, admitted):
    raw = await admitted_raw(env.room) if admitted else env.room.raw_client()
    raw.send(0x1, payload)
    await asyncio.to_thread(expect_format_close, raw, True)


@case("framing", room=ROOM)
async def fragmented_text_frames_make_one_message(env):
    raw = env.room.raw_client()
    hello = json.dumps({"type": "hello", "version": VERSION, "ticket": env.room.ticket(1)}).encode()
    raw.send(0x1, hello[:20], fin=False)
    raw.send(0x0, hello[20:40], fin=False)
    raw.send(0x0, hello[40:], fin=True)
    assert raw.read_message()["type"] == "welcome"


@case("framing", room=ROOM)
async def fragments_adding_up_past_the_limit_close_with_size(env):
    raw = env.room.raw_client()
    body = padded({"type": "ping"}, LIMIT + 2000)
    for start in range(0, len(body), 4096):
        raw.send(0x1 if start == 0 else 0x0, body[start:start + 4096], fin=start + 4096 >= len(body))
    await asyncio.to_thread(raw.expect_close, "size")


@case("framing", room=ROOM)
async def protocol_ping_gets_a_protocol_pong(env):
    raw = await admitted_raw(env.room)
    raw.send(0x9, b"beat")
    deadline = time.monotonic() + 3
    while True:
        opcode, payload = await asyncio.to_thread(raw.read_frame, deadline)
        if opcode == 0xA:
            assert payload == b"beat", payload
            return


@case("framing", room=ROOM)
async def frames_after_a_bad_one_in_the_same_write_are_not_read(env):
    raw = await admitted_raw(env.room)
    raw.sock.sendall(raw.frame(0x1, b"[]") + raw.frame(0x1, json.dumps({"type": "ping"}).encode()))
    got = []
    while True:
        opcode, payload = await asyncio.to_thread(raw.read_frame, time.monotonic() + 3)
        if opcode == 0x8:
            break
        if opcode == 0x1:
            got.append(json.loads(payload).get("type"))
    assert "pong" not in got, got
    assert payload[2:].decode() == "format" and int.from_bytes(payload[:2], "big") == 1008, payload


@case("framing", room=ROOM)
async def good_frame_before_a_bad_one_is_answered(env):
    raw = await admitted_raw(env.room)
    raw.sock.sendall(raw.frame(0x1, json.dumps({"type": "ping"}).encode()) + raw.frame(0x1, b"7"))
    types = []
    while True:
        opcode, payload = await asyncio.to_thread(raw.read_frame, time.monotonic() + 3)
        if opcode == 0x8:
            break
        if opcode == 0x1:
            types.append(json.loads(payload).get("type"))
    assert "pong" in types, types
    assert payload == (1008).to_bytes(2, "big") + b"format", payload


@case("framing", room=ROOM)
async def a_bad_frame_affects_only_its_own_connection(env):
    room = env.room
    other = await room.connect()
    await other.hello(room.ticket(2))
    raw = room.raw_client()
    raw.send(0x1, b"[[[[")
    await asyncio.to_thread(expect_format_close, raw)
    await other.send({"type": "ping"})
    await other.next("pong")


ODD_OBJECTS = {
    # (text, whether the room may refuse it as "format" instead of answering)
    "escaped_type": ('{"type": "p\\u0069ng"}', False),
    "nul_in_a_string": ('{"type": "ping", "x": "a\\u0000b"}', False),
    "deep_arrays": ('{"type": "ping", "x": ' + "[" * 8000 + "]" * 8000 + "}", True),
    "deep_objects": ('{"type": "ping", "x": ' + '{"a":' * 2600 + "1" + "}" * 2600 + "}", True),
    "lone_surrogate_escape": ('{"type": "ping", "x": "\\ud800"}', True),
    "many_keys": ("{" + ", ".join(f'"k{i}": {i}' for i in range(1200)) + ', "type": "ping"}', False),
    "huge_exponent": ('{"type": "ping", "x": 1e999999}', True),
}


@case("framing", room=ROOM, table={k: {"text": t, "may_refuse": r} for k, (t, r) in ODD_OBJECTS.items()})
async def unusual_json_object_is_answered_or_refused_cleanly(env, text, may_refuse):
    raw = await admitted_raw(env.room)
    assert len(text.encode()) <= LIMIT, len(text.encode())
    raw.send(0x1, text.encode())

    def outcome():
        while True:
            opcode, payload = raw.read_frame(time.monotonic() + 3)
            if opcode == 0x8:
                return int.from_bytes(payload[:2], "big"), payload[2:].decode()
            if opcode == 0x1 and json.loads(payload).get("type") == "pong":
                return "pong"

    got = await asyncio.to_thread(outcome)
    allowed = {"pong", (1008, "format")} if may_refuse else {"pong"}
    assert got in allowed, f"got {got}, expected one of {allowed}"
