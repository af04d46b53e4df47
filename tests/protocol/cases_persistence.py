"""Files and restarts: the checkpoint and status after a persist point, kill -9 and restart
keeping `started` and the command numbers, a ticket used before the restart refused, a failed
write reported as such, the 15 s save, and the ranked pause."""
import asyncio
import os
import time

from registry import case
from room_harness import VERSION

COOP = {"slots": 2, "cooperative": True, "bots": 1, "creator": 1}


async def poll(check, timeout, what):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = check()
            if last:
                return last
        except (OSError, ValueError, KeyError, TypeError):
            pass
        await asyncio.sleep(0.05)
    raise AssertionError(f"{what} within {timeout} s (last {str(last)[:200]})")


async def started_room(env, config=COOP, auto_ack=True):
    room = env.new_room(**config)
    room.config.approve(1)
    client, _ = await room.join(1, auto_ack=auto_ack)
    await client.send({"type": "start"})
    await client.next("state", timeout=10)
    return room, client


async def commands(client, first, last):
    for n in range(first, last + 1):
        await client.send({"type": "command", "sequence": n,
                           "command": {"op": "orbit_refuel", "planet": -1, "lang": "tr"}})
        while (await client.next("command_result"))["sequence"] != n:
            pass


def sequences_in(room, account):
    return room.checkpoint().get("command_sequences", {}).get(str(account))


@case("persistence", timeout=60)
async def kill_9_after_a_persist_point_keeps_started_and_numbers(env):
    room, client = await started_room(env)
    await commands(client, 1, 5)
    await room.join(1)  # an admitted hello is a persist point
    await poll(lambda: sequences_in(room, 1) == 5, 3, "checkpoint with command number 5")
    saved_clock = room.checkpoint().get("elapsed")
    await room.close_clients()
    room.process.kill()
    room.start()
    again, welcome = await room.join(1, auto_ack=True)
    assert welcome["started"] is True and welcome["sequence"] == 5, welcome
    state = await again.next("state", timeout=5)
    assert state["full"]["team"] == 0, state["full"].get("team")
    if isinstance(saved_clock, (int, float)):
        assert state["full"]["elapsed"] >= saved_clock, (state["full"]["elapsed"], saved_clock)
    await again.send({"type": "command", "sequence": 5, "command": {"op": "orbit_refuel", "planet": -1}})
    await again.none_of("command_result", within=0.6)
    await commands(again, 6, 6)


@case("persistence", timeout=60)
async def ticket_used_before_a_restart_is_refused_after_it(env):
    room, client = await started_room(env)
    used = room.ticket(1)
    reconnect = await room.connect()
    await reconnect.hello(used)
    await asyncio.sleep(0.3)
    await room.close_clients()
    room.process.kill()
    for key in ("checkpoint", "status"):
        with open(room.config.data[key], encoding="utf-8") as f:
            assert used not in f.read(), f"the plain ticket is in the {key} file"
    room.start()
    late = await room.connect()
    await late.send({"type": "hello", "version": VERSION, "ticket": used})
    await late.expect_close("ticket")


@case("persistence", timeout=30)
async def checkpoint_and_status_after_the_start(env):
    room, client = await started_room(env)
    await commands(client, 1, 3)
    await room.join(1)
    checkpoint = await poll(lambda: sequences_in(room, 1) == 3 and room.checkpoint(), 3, "checkpoint")
    assert checkpoint["solo_paused"] is False, checkpoint.get("solo_paused")
    assert all(isinstance(v, (int, float)) for v in checkpoint["command_sequences"].values())
    status = room.status()
    assert status["version"] == VERSION and status["started"] is True, status
    assert status["finished"] is False and status["paused"] is False, status
    assert [m["id"] for m in status["members"]] == [1], status
    assert isinstance(status["elapsed"], (int, float)), status
    leftovers = [f for f in os.listdir(room.config.folder) if f.endswith(".tmp")]
    assert not leftovers, leftovers


@case("persistence", timeout=30)
async def save_leave_reports_a_checkpoint_that_cannot_be_written(env):
    room = env.new_room(start=False, **COOP)
    room.config.data["checkpoint"] = os.path.join(room.config.folder, "missing", "cp.json")
    room.config.write()
    room.start()
    room.config.approve(1)
    client, _ = await room.join(1)
    await client.send({"type": "start"})
    await client.next("state", timeout=10)
    await client.send({"type": "save_leave"})
    result = await client.next("save_leave_result")
    assert result["ok"] is False and result["paused"] is False, result
    # The status is written even so.
    assert room.status()["started"] is True
    await client.send({"type": "ping"})
    await client.next("pong")


@case("persistence", timeout=30)
async def save_leave_writes_the_files(env):
    room, client = await started_room(env)
    before = os.stat(room.config.data["checkpoint"]).st_mtime_ns
    await asyncio.sleep(0.05)
    await commands(client, 1, 2)
    await client.send({"type": "save_leave"})
    result = await client.next("save_leave_result")
    assert result == {"type": "save_leave_result", "ok": True, "paused": False}, result
    assert os.stat(room.config.data["checkpoint"]).st_mtime_ns > before
    assert sequences_in(room, 1) == 2


@case("persistence", timeout=40)
async def running_room_saves_every_15_seconds(env):
    room, client = await started_room(env)
    first = await poll(lambda: room.checkpoint(), 3, "checkpoint")
    mark = os.stat(room.config.data["checkpoint"]).st_mtime_ns
    started = time.monotonic()
    await poll(lambda: os.stat(room.config.data["checkpoint"]).st_mtime_ns != mark, 18, "a periodic save")
    took = time.monotonic() - started
    assert 12 <= took <= 17, f"saved again after {took:.1f} s"
    assert room.checkpoint().get("elapsed", 1) >= first.get("elapsed", 0)


RANKED = {"slots": 1, "cooperative": False, "bots": 1, "creator": 1}


@case("persistence", timeout=40)
async def ranked_match_pauses_while_its_player_is_silent(env):
    room, client = await started_room(env, RANKED, auto_ack=False)
    # Keep the stream going for a second, then fall silent.
    for _ in range(10):
        await client.send({"type": "ack", "sequence": client.states[-1]["sequence"]})
        await asyncio.sleep(0.1)
    status = await poll(lambda: room.status()["paused"] is True and room.status(), 5, "paused status")
    assert room.checkpoint()["solo_paused"] is True
    paused_clock = status["elapsed"]
    await asyncio.sleep(1.5)
    # A frame from the player resumes it; the clock stood still meanwhile.
    await client.send({"type": "ack", "sequence": client.states[-1]["sequence"]})
    await client.next("state", timeout=2)
    clock = client.views[-1]["elapsed"]
    assert clock - paused_clock < 0.5, f"match ran {clock - paused_clock:.2f} s while paused"
    for _ in range(15):
        await client.send({"type": "ack", "sequence": client.states[-1]["sequence"]})
        await asyncio.sleep(0.1)
    assert client.views[-1]["elapsed"] - clock > 0.8, "match did not resume"


@case("persistence", timeout=30)
async def ranked_save_leave_pauses(env):
    room, client = await started_room(env, RANKED)
    await client.send({"type": "save_leave"})
    result = await client.next("save_leave_result")
    assert result == {"type": "save_leave_result", "ok": True, "paused": True}, result
    assert room.checkpoint()["solo_paused"] is True
    assert room.status()["paused"] is True


# A cooperative room without bots holds one team, which is the winner as soon as it starts.
WON = {"slots": 3, "cooperative": True, "bots": 0, "creator": 1, "room_id": "won-1"}


async def won_room(env, start=True):
    room = env.new_room(start=start, **WON)
    return room


async def start_won(room):
    room.config.approve(1, 2)
    first, _ = await room.join(1, name="Ayla")
    await room.join(2, name="Deniz")
    await first.send({"type": "start"})
    await first.next("state", timeout=10)
    return first


@case("persistence", timeout=30)
async def winner_writes_the_result_with_a_row_per_member(env):
    room = await won_room(env)
    await start_won(room)
    result = await poll(lambda: room.config.read_json("result"), 5, "result file")
    assert result["version"] == VERSION and result["room"] == "won-1", result
    assert result["winner"] == 0 and result["cooperative"] is True, result
    rows = result["rows"]
    assert [(r["id"], r["name"], r["won"]) for r in rows] == [(1, "Ayla", True), (2, "Deniz", True)], rows
    assert rows[0]["stats"] == rows[1]["stats"] and isinstance(rows[0]["stats"], dict), rows
    status = room.status()
    assert status["finished"] is True, status


@case("persistence", timeout=30)
async def commands_after_the_winner_are_refused(env):
    room = await won_room(env)
    first = await start_won(room)
    await poll(lambda: room.config.read_json("result"), 5, "result file")
    await first.send({"type": "command", "sequence": 1,
                      "command": {"op": "map", "planet": -1, "lang": "tr", "point": [0, 0], "button": 1,
                                  "placement": "", "target": {}}})
    result = await first.next("command_result")
    assert result["ok"] is False, result


@case("persistence", timeout=40)
async def result_that_could_not_be_written_is_written_later(env):
    room = await won_room(env, start=False)
    folder = os.path.join(room.config.folder, "later")
    room.config.data["result"] = os.path.join(folder, "result.json")
    room.config.write()
    room.start()
    await start_won(room)
    await asyncio.sleep(1.0)
    assert not os.path.exists(room.config.data["result"])
    os.mkdir(folder)
    await poll(lambda: room.config.read_json("result")["winner"] == 0, 20, "result written once possible")


@case("persistence", timeout=90)
async def kill_9_during_saves_leaves_a_whole_checkpoint(env):
    import random
    room, client = await started_room(env)
    rng = random.Random(11)
    for round_ in range(4):
        async def hellos():
            # Every admitted hello saves the checkpoint.
            while True:
                await room.join(1)
                await asyncio.sleep(0.01)

        task = asyncio.ensure_future(hellos())
        await asyncio.sleep(rng.uniform(0.3, 0.8))
        room.process.kill()
        task.cancel()
        await asyncio.gather(task, return_exceptions=True)
        await room.close_clients()
        checkpoint = room.checkpoint()
        assert isinstance(checkpoint, dict) and "command_sequences" in checkpoint, \
            f"round {round_}: {str(checkpoint)[:200]}"
        room.start()
        again, welcome = await room.join(1)
        assert welcome["started"] is True, f"round {round_}: {welcome}"


@case("persistence", timeout=30)
async def every_save_leave_is_answered(env):
    room, client = await started_room(env)
    for _ in range(3):
        await client.send({"type": "save_leave"})
        result = await client.next("save_leave_result")
        assert result["ok"] is True, result


@case("persistence", timeout=40)
async def restart_after_a_winner_writes_the_result_again(env):
    room = await won_room(env)
    await start_won(room)
    await poll(lambda: room.config.read_json("result"), 5, "result file")
    await room.join(1)  # a save after the winner is known
    await asyncio.sleep(0.3)
    await room.close_clients()
    room.process.kill()
    os.remove(room.config.data["result"])
    room.start()
    result = await poll(lambda: room.config.read_json("result"), 5, "result written after the restart")
    assert result["winner"] == 0, result
    again, welcome = await room.join(1)
    assert welcome["started"] is True, welcome


@case("persistence", timeout=30)
async def ranked_match_runs_on_while_a_hidden_page_still_sends(env):
    room, client = await started_room(env, RANKED)
    await asyncio.sleep(0.3)
    clock = client.views[-1]["elapsed"]
    for _ in range(12):
        await client.send({"type": "visibility", "hidden": True})
        await asyncio.sleep(0.25)
    assert room.status()["paused"] is False, room.status()
    await client.send({"type": "visibility", "hidden": False})
    await client.next("state", timeout=2)
    await asyncio.sleep(0.3)
    assert client.views[-1]["elapsed"] - clock > 2.5, (clock, client.views[-1]["elapsed"])
