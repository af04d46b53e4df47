"""Lobby and start: welcome and lobby contents, the 0.1 s lobby beat, who may start which room,
and the teams and worlds the connections get at the start."""
import asyncio
import os
import time

from registry import case

RIVAL = {"slots": 2, "creator": 1}


async def count(client, kind, seconds):
    found = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found.append(await client.next(kind, timeout=deadline - time.monotonic()))
        except AssertionError:
            break
    return found


@case("lobby")
async def welcome_tells_the_creator_and_the_others_apart(env):
    room = env.new_room(slots=3, creator=7)
    other, welcome_other = await room.join(3, name="Deniz")
    creator, welcome_creator = await room.join(7, name="Ayla")
    assert welcome_other["owner"] is False and welcome_creator["owner"] is True
    for welcome in (welcome_other, welcome_creator):
        assert welcome["started"] is False and welcome["sequence"] == 0, welcome
    assert welcome_creator["members"] == [{"name": "Deniz", "id": 3, "connected": True},
                                          {"name": "Ayla", "id": 7, "connected": True}], welcome_creator


@case("lobby")
async def lobby_comes_every_tenth_of_a_second(env):
    room = env.new_room(**RIVAL)
    client, _ = await room.join(1)
    await client.next("lobby")
    beats = await count(client, "lobby", 2.0)
    assert 15 <= len(beats) <= 25, f"{len(beats)} lobby messages in 2 s"
    assert beats[-1]["owner"] is True and beats[-1]["members"][0]["id"] == 1, beats[-1]


@case("lobby")
async def members_keep_their_order_and_a_closed_one_stays_listed(env):
    room = env.new_room(slots=3, creator=1)
    a, _ = await room.join(5)
    b, _ = await room.join(1)
    c, _ = await room.join(2)
    await a.close()
    deadline = time.monotonic() + 3
    while True:
        lobby = await b.next("lobby")
        ids = [(m["id"], m["connected"]) for m in lobby["members"]]
        if ids == [(5, False), (1, True), (2, True)] or time.monotonic() > deadline:
            break
    assert ids == [(5, False), (1, True), (2, True)], ids
    again, welcome = await room.join(5)
    assert [m["id"] for m in welcome["members"]] == [5, 1, 2], welcome
    assert welcome["owner"] is False


@case("lobby")
async def name_comes_from_the_permit(env):
    room = env.new_room(**RIVAL)
    client, welcome = await room.join(1, name="Kaptan Ümit")
    assert welcome["members"][0]["name"] == "Kaptan Ümit", welcome


async def no_start(room, starter):
    await starter.send({"type": "start"})
    await starter.none_of("state", within=0.6)
    lobby = await starter.next("lobby")
    assert lobby, "lobby stopped"
    assert room.status()["started"] is False


@case("lobby")
async def start_from_a_member_who_is_not_the_creator_does_nothing(env):
    room = env.new_room(**RIVAL)
    await room.join(1)
    other, _ = await room.join(2)
    await no_start(room, other)


@case("lobby", table={"rival_two_slots": {"slots": 2, "cooperative": False},
                      "rival_three_slots": {"slots": 3, "cooperative": False}})
async def creator_alone_cannot_start_a_rival_room(env, slots, cooperative):
    room = env.new_room(slots=slots, cooperative=cooperative, creator=1)
    creator, _ = await room.join(1)
    await no_start(room, creator)


@case("lobby", table={"cooperative": {"slots": 3, "cooperative": True, "bots": 1},
                      "one_slot": {"slots": 1, "cooperative": False, "bots": 1},
                      "rival_pair": {"slots": 2, "cooperative": False, "bots": 0}})
async def creator_starts_and_states_follow(env, slots, cooperative, bots):
    room = env.new_room(slots=slots, cooperative=cooperative, bots=bots, creator=1)
    creator, _ = await room.join(1, auto_ack=True)
    if not cooperative and slots > 1:
        await room.join(2)
    await creator.send({"type": "start"})
    first = await creator.next("state", timeout=10)
    assert first["sequence"] == 1 and isinstance(first.get("full"), dict), str(first)[:300]
    full = first["full"]
    assert (full["team"], full["planet"], full["home"]) == (0, -1, -1), \
        {k: full.get(k) for k in ("team", "planet", "home")}
    human_teams = 1 if cooperative or slots == 1 else 2
    assert [bool(f["bot"]) for f in full["factions"]] == [False] * human_teams + [True] * bots, \
        full["factions"]
    await creator.none_of("lobby", within=0.4)


@case("lobby")
async def second_member_gets_the_second_home_world(env):
    room = env.new_room(**RIVAL)
    await room.join(1)
    second, _ = await room.join(2, auto_ack=True)
    creator = room.clients[0]
    await creator.send({"type": "start"})
    state = await second.next("state", timeout=10)
    assert (state["full"]["team"], state["full"]["home"], state["full"]["planet"]) == (1, 0, 0)


@case("lobby")
async def second_start_changes_nothing(env):
    room = env.new_room(slots=1, creator=1)
    creator, _ = await room.join(1, auto_ack=True)
    await creator.send({"type": "start"})
    await creator.next("state", timeout=10)
    await asyncio.sleep(0.3)
    seen = len(creator.states)
    await creator.send({"type": "start"})
    await asyncio.sleep(0.5)
    later = creator.states[seen:]
    assert later and all("full" not in s for s in later), [s.get("sequence") for s in later]
    assert not creator.refused


@case("lobby")
async def welcome_after_the_start_says_started(env):
    room = env.new_room(slots=1, creator=1)
    room.config.approve(1)
    creator, _ = await room.join(1, auto_ack=True)
    await creator.send({"type": "start"})
    await creator.next("state", timeout=10)
    again, welcome = await room.join(1)
    assert welcome["started"] is True and welcome["owner"] is True, welcome
    assert welcome["members"] == [{"name": "Oyuncu 1", "id": 1, "connected": True}], welcome


@case("lobby")
async def status_file_describes_the_lobby(env):
    room = env.new_room(slots=2, creator=1, room_id="oda-77")
    await room.join(1, name="Ayla")
    status = room.status()
    assert status["version"] == "0.21.0" and status["id"] == "oda-77", status
    assert (status["started"], status["finished"], status["paused"]) == (False, False, False), status
    assert status["members"] == [{"name": "Ayla", "id": 1, "connected": True}], status
    assert not os.path.exists(room.config.data["checkpoint"]), \
        "a checkpoint was written before the start"


@case("lobby")
async def save_leave_before_the_start_writes_only_the_status(env):
    room = env.new_room(**RIVAL)
    client, _ = await room.join(1)
    await client.send({"type": "save_leave"})
    result = await client.next("save_leave_result")
    assert result == {"type": "save_leave_result", "ok": True, "paused": False}, result
    assert not os.path.exists(room.config.data["checkpoint"])
    assert room.status()["started"] is False


@case("lobby")
async def game_messages_before_the_start_are_ignored(env):
    room = env.new_room(**RIVAL)
    client, _ = await room.join(1)
    for message in ({"type": "command", "sequence": 1, "command": {"op": "orbit_refuel", "planet": -1}},
                    {"type": "view", "planet": -1}, {"type": "landing_preview", "target": -1}):
        await client.send(message)
    await client.none_of("command_result", "view_result", "landing_preview", "state", within=0.6)
    # The unanswered command was not numbered either.
    room.config.approve(1, 2)
    await room.join(2)
    await client.send({"type": "start"})
    await client.next("state", timeout=10)
    again, welcome = await room.join(1)
    assert welcome["sequence"] == 0, welcome


@case("lobby")
async def connection_not_yet_admitted_gets_no_lobby(env):
    room = env.new_room(**RIVAL)
    await room.join(1)
    waiting = await room.connect()
    await waiting.none_of(within=0.6)
    assert waiting.open_now


@case("lobby")
async def member_whose_connection_closed_still_takes_a_seat(env):
    room = env.new_room(**RIVAL)
    creator, _ = await room.join(1, auto_ack=True)
    gone, _ = await room.join(2, name="Deniz")
    await gone.close()
    await asyncio.sleep(0.3)
    await creator.send({"type": "start"})
    state = await creator.next("state", timeout=10)
    factions = state["full"]["factions"]
    assert [(f["name"], f["home"], bool(f["bot"])) for f in factions] == \
        [("Oyuncu 1", -1, False), ("Deniz", 0, False)], factions
