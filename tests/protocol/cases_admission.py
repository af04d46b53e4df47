"""Admission: the checks of "hello" in their order (version, ticket, expired, started, full),
"reconnected", and "auth" for anything sent before admission."""
import asyncio
import json
import time

from registry import case
from room_harness import VERSION, new_ticket, ticket_hash

LOBBY = {"slots": 5, "creator": 1, "room_id": "adm"}
TWO_SEATS = {"slots": 2, "creator": 1, "room_id": "two"}
STARTED = {"slots": 2, "creator": 1, "room_id": "run"}


async def refused(room, hello, reason):
    client = await room.connect()
    await client.send(hello)
    await client.expect_close(reason)


def hello(ticket, **fields):
    message = {"type": "hello", "version": VERSION, "ticket": ticket}
    message.update(fields)
    return {k: v for k, v in message.items() if v is not ...}


WRONG_VERSIONS = {"older": "0.20.0", "newer": "0.21.1", "empty": "", "short": "0.21",
                  "padded": " 0.21.0", "number": 21, "real": 0.21, "null": None, "absent": ...,
                  "list": [VERSION]}


@case("admission", room=LOBBY, table={k: {"version": v} for k, v in WRONG_VERSIONS.items()})
async def wrong_version(env, version):
    # A valid ticket: the version is checked before anything else.
    await refused(env.room, hello(env.room.ticket(2), version=version), "version")


@case("admission", room=LOBBY, table={"fresh_ticket": {"same": False}, "same_ticket": {"same": True}})
async def second_hello_on_admitted_connection(env, same):
    room = env.room
    ticket = room.ticket(1)
    client = await room.connect()
    await client.hello(ticket)
    await client.send(hello(ticket if same else room.ticket(1)))
    await client.expect_close("version")


BAD_TICKETS = {"empty": "", "one": "a", "63": "a" * 63, "65": "a" * 65, "128": "a" * 128,
               "number": 12345, "null": None, "list": ["a" * 64], "absent": ...,
               "32_two_byte_chars": "ä" * 32}


@case("admission", room=LOBBY, table={k: {"ticket": v} for k, v in BAD_TICKETS.items()})
async def malformed_ticket(env, ticket):
    await refused(env.room, hello(ticket), "ticket")


@case("admission", room=LOBBY)
async def ticket_length_counts_characters_not_bytes(env):
    # 64 characters in 128 bytes passes the length check and then is unknown.
    await refused(env.room, hello("ä" * 64), "expired")


@case("admission", room=LOBBY)
async def used_ticket_is_refused_and_first_connection_stays(env):
    room = env.room
    ticket = room.ticket(1)
    first = await room.connect()
    await first.hello(ticket)
    await refused(room, hello(ticket), "ticket")
    await first.send({"type": "ping"})
    await first.next("pong")


@case("admission", room=LOBBY)
async def used_ticket_with_wrong_version_says_version(env):
    room = env.room
    ticket = room.ticket(1)
    client = await room.connect()
    await client.hello(ticket)
    await refused(room, hello(ticket, version="0.1.0"), "version")


def permit(account, expires):
    return {"id": account, "name": "X", "expires": expires}


EXPIRED = {
    "unknown_hash": lambda cfg, t: None,
    "one_second_past": lambda cfg, t: cfg.data["tickets"].update({ticket_hash(t): permit(3, int(time.time()) - 1)}),
    "long_past": lambda cfg, t: cfg.data["tickets"].update({ticket_hash(t): permit(3, 1)}),
    "expiry_absent": lambda cfg, t: cfg.data["tickets"].update({ticket_hash(t): {"id": 3, "name": "X"}}),
    "upper_case_hash": lambda cfg, t: cfg.data["tickets"].update({ticket_hash(t).upper(): permit(3, 2**31)}),
    "hash_of_other_ticket": lambda cfg, t: cfg.data["tickets"].update({ticket_hash(t[::-1]): permit(3, 2**31)}),
    "plain_ticket_as_key": lambda cfg, t: cfg.data["tickets"].update({t: permit(3, 2**31)}),
    "permit_not_object": lambda cfg, t: cfg.data["tickets"].update({ticket_hash(t): "yes"}),
}


@case("admission", room=LOBBY, table={k: {"arrange": v} for k, v in EXPIRED.items()})
async def expired_or_unknown_permit(env, arrange):
    room = env.room
    ticket = new_ticket()
    arrange(room.config, ticket)
    room.config.write()
    await refused(room, hello(ticket), "expired")


BROKEN_CONFIGS = {"deleted": None, "json_array": "[]", "garbage": "{tickets",
                  "tickets_not_map": "LIST"}


@case("admission", table={k: {"content": v} for k, v in BROKEN_CONFIGS.items()})
async def unreadable_config_at_hello_counts_as_no_tickets(env, content):
    import os
    room = env.new_room(**LOBBY)
    ticket = room.ticket(1)
    if content is None:
        os.remove(room.config.path)
    elif content == "LIST":
        room.config.write(json.dumps(dict(room.config.data, tickets=[ticket_hash(ticket)])))
    else:
        room.config.write(content)
    await refused(room, hello(ticket), "expired")
    # The refused ticket was not used up: once the file is right again it is admitted.
    room.config.write()
    client = await room.connect()
    welcome = await client.hello(ticket)
    assert welcome["owner"] is True, welcome


@case("admission", room=LOBBY)
async def permit_added_while_running_admits_without_restart(env):
    room = env.room
    ticket = new_ticket()
    await refused(room, hello(ticket), "expired")
    room.config.data["tickets"][ticket_hash(ticket)] = permit(1, int(time.time()) + 60)
    room.config.write()
    client = await room.connect()
    await client.hello(ticket)


@case("admission", room=LOBBY)
async def permit_expiring_soon_is_admitted(env):
    room = env.room
    client = await room.connect()
    welcome = await client.hello(room.ticket(1, expires_in=3))
    assert welcome["sequence"] == 0 and welcome["started"] is False, welcome


@case("admission", room=TWO_SEATS)
async def full_room_refuses_a_new_account_and_admits_a_known_one(env):
    room = env.room
    await room.join(1)
    await room.join(2)
    await refused(room, hello(room.ticket(3)), "full")
    again, welcome = await room.join(2)
    assert [m["id"] for m in welcome["members"]] == [1, 2], welcome


@case("admission", room=TWO_SEATS, table={
    "expired_before_full": {"make": lambda r: hello(r.ticket(3, expires=1)), "reason": "expired"},
    "ticket_before_full": {"make": lambda r: hello("b" * 10), "reason": "ticket"},
    "version_before_full": {"make": lambda r: hello(r.ticket(3), version="0"), "reason": "version"},
})
async def checks_before_full_come_first(env, make, reason):
    room = env.room
    await room.join(1)
    await room.join(2)
    await refused(room, make(room), reason)


async def started(room):
    """The shared room with accounts 1 and 2 seated and the match running."""
    if not getattr(room, "running", False):
        room.config.approve(1, 2)
        creator, _ = await room.join(1)
        await room.join(2)
        await creator.send({"type": "start"})
        await creator.next("state", timeout=10)
        room.running = True
        await room.close_clients()
    return room


@case("admission", room=STARTED)
async def started_refuses_an_account_not_approved(env):
    room = await started(env.room)
    await refused(room, hello(room.ticket(9)), "started")


@case("admission", room=STARTED)
async def started_refuses_a_seated_account_taken_off_approved(env):
    room = await started(env.room)
    room.config.data["approved"].pop("2")
    room.config.write()
    try:
        await refused(room, hello(room.ticket(2)), "started")
    finally:
        room.config.approve(2)


@case("admission", room=STARTED)
async def expired_comes_before_started(env):
    room = await started(env.room)
    await refused(room, hello(room.ticket(9, expires=5)), "expired")


@case("admission", room=STARTED)
async def approved_account_without_a_seat_is_welcomed_and_gets_no_state(env):
    room = await started(env.room)
    room.config.approve(8)
    client, welcome = await room.join(8)
    assert welcome["started"] is True and welcome["owner"] is False, welcome
    await client.none_of("state", "lobby", within=1.0)
    # Its game messages are ignored; the connection itself still works.
    await client.send({"type": "view", "planet": 0})
    await client.send({"type": "command", "sequence": 1, "command": {"op": "orbit_refuel"}})
    await client.none_of("view_result", "command_result", within=0.5)
    await client.send({"type": "ping"})
    await client.next("pong")


@case("admission", room=STARTED)
async def seated_account_rejoins_a_started_match(env):
    room = await started(env.room)
    client, welcome = await room.join(2, auto_ack=True)
    assert welcome["started"] is True and welcome["owner"] is False, welcome
    first = await client.next("state", timeout=3)
    assert first["sequence"] == 1 and "full" in first, str(first)[:200]
    assert first["full"]["team"] == 1 and first["full"]["planet"] == 0, \
        {k: first["full"].get(k) for k in ("team", "planet", "home")}


@case("admission", room=LOBBY)
async def newer_connection_closes_the_older_with_reconnected(env):
    room = env.room
    older, _ = await room.join(4)
    newer, welcome = await room.join(4)
    await older.expect_close("reconnected")
    await newer.send({"type": "ping"})
    await newer.next("pong")


@case("admission", room=LOBBY, table={
    "expired": {"make": lambda r: hello(r.ticket(4, expires=1)), "reason": "expired"},
    "version": {"make": lambda r: hello(r.ticket(4), version="1"), "reason": "version"},
})
async def refused_hello_leaves_the_older_connection_open(env, make, reason):
    room = env.room
    older, _ = await room.join(4)
    await refused(room, make(room), reason)
    await older.send({"type": "ping"})
    await older.next("pong")


@case("admission", room=LOBBY)
async def other_accounts_are_not_closed_by_a_reconnect(env):
    room = env.room
    other, _ = await room.join(5)
    await room.join(4)
    await room.join(4)
    await other.send({"type": "ping"})
    await other.next("pong")


BEFORE_HELLO = {
    "ping": {"type": "ping"}, "ack": {"type": "ack", "sequence": 1},
    "command": {"type": "command", "sequence": 1, "command": {"op": "orbit_refuel", "planet": -1}},
    "view": {"type": "view", "planet": 0}, "landing_preview": {"type": "landing_preview", "target": 0},
    "start": {"type": "start"}, "save_leave": {"type": "save_leave"},
    "visibility": {"type": "visibility", "hidden": True}, "unknown_type": {"type": "dance"},
    "no_type": {"ticket": "a" * 64}, "null_type": {"type": None}, "number_type": {"type": 5},
    "upper_case_hello": {"type": "HELLO", "version": VERSION, "ticket": "a" * 64},
    "empty_object": {},
}


@case("admission", room=LOBBY, table={k: {"message": v} for k, v in BEFORE_HELLO.items()})
async def message_before_hello_closes_with_auth(env, message):
    await refused(env.room, message, "auth")


@case("admission", room=LOBBY)
async def auth_refusal_does_not_use_up_the_ticket(env):
    room = env.room
    ticket = room.ticket(1)
    await refused(room, {"type": "ping", "ticket": ticket}, "auth")
    client = await room.connect()
    await client.hello(ticket)


@case("admission", room=LOBBY)
async def admitted_connection_ignores_unknown_and_early_game_messages(env):
    client, _ = await env.room.join(1)
    for message in ({"type": "dance"}, {"type": "ack", "sequence": 1}, {"type": "view", "planet": 0},
                    {"type": "landing_preview", "target": 0},
                    {"type": "command", "sequence": 1, "command": {"op": "orbit_refuel"}}):
        await client.send(message)
    await client.none_of("view_result", "command_result", "landing_preview", "state", within=0.5)
    await client.send({"type": "ping"})
    await client.next("pong")


@case("admission", room=LOBBY)
async def the_log_names_closes_and_never_a_ticket(env):
    room = env.room
    ticket = room.ticket(1)
    client = await room.connect()
    await client.hello(ticket)
    await refused(room, hello(ticket), "ticket")
    await refused(room, {"type": "ping"}, "auth")
    await client.close()
    await asyncio.sleep(0.3)
    log = "\n".join(room.process.lines) + room.process.stderr_tail(1 << 20)
    assert ticket not in log and ticket_hash(ticket) not in log, "a ticket or its hash is in the log"
    closes = [line for line in room.process.lines if line.startswith("NET CLOSE uid=")]
    assert any("reason=ticket" in line for line in closes), closes[-5:]
    assert any(line.startswith("NET CLOSE uid=0 ") and "reason=auth" in line for line in closes), closes[-5:]
    closed = [line for line in room.process.lines if line.startswith("NET CLOSED uid=")]
    assert any(line.startswith("NET CLOSED uid=1 ") and " code=" in line for line in closed), closed[-5:]
