"""Flow control of the state stream: at most 4 states unacknowledged, cumulative acks, refused
acks that change nothing, hidden pages, new streams, and the 60 s watchdog."""
import asyncio
import time

from registry import case

COOP = {"slots": 3, "cooperative": True, "bots": 1, "creator": 1}


async def running(env, auto_ack=False, account=1, config=None):
    """A started room and the creator's connection, after the first state."""
    room = env.new_room(**(config or COOP))
    room.config.approve(1, 2, 3)
    client, _ = await room.join(account, auto_ack=auto_ack)
    await client.send({"type": "start"})
    await client.next("state", timeout=10)
    return room, client


async def states(client, seconds):
    found = []
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return found
        try:
            found.append(await client.next("state", timeout=left))
        except AssertionError:
            return found


def chain(packets, first):
    """The packets are a delta chain starting at sequence `first`."""
    assert [p["sequence"] for p in packets] == list(range(first, first + len(packets))), \
        [p.get("sequence") for p in packets]
    for p in packets:
        if p["sequence"] == 1:
            assert isinstance(p.get("full"), dict) and "base" not in p, str(p)[:200]
        else:
            assert "full" not in p and p["base"] == p["sequence"] - 1, str(p)[:200]
            assert isinstance(p["set"], list) and isinstance(p["remove"], list), str(p)[:200]


@case("flow")
async def exactly_four_states_without_acks(env):
    room, client = await running(env)
    later = await states(client, 1.2)
    chain(client.states, 1)
    assert len(client.states) == 4, [p["sequence"] for p in client.states]
    assert not later[3:], later


@case("flow")
async def ack_of_4_resumes_at_5_with_base_4(env):
    room, client = await running(env)
    await states(client, 0.6)
    assert len(client.states) == 4
    await client.send({"type": "ack", "sequence": 4})
    nxt = await client.next("state", timeout=1)
    assert nxt["sequence"] == 5 and nxt["base"] == 4, str(nxt)[:200]
    await states(client, 0.8)
    chain(client.states, 1)
    assert len(client.states) == 8, [p["sequence"] for p in client.states]


@case("flow")
async def ack_of_2_lets_exactly_two_more_through(env):
    room, client = await running(env)
    await states(client, 0.6)
    await client.send({"type": "ack", "sequence": 2})
    await states(client, 1.0)
    chain(client.states, 1)
    assert [p["sequence"] for p in client.states] == [1, 2, 3, 4, 5, 6]


@case("flow")
async def acks_out_of_order(env):
    room, client = await running(env)
    await states(client, 0.6)
    await client.send({"type": "ack", "sequence": 1})
    await states(client, 0.6)
    assert client.states[-1]["sequence"] == 5, "ack of 1 should let exactly one more through"
    await client.send({"type": "ack", "sequence": 3})
    await states(client, 0.6)
    assert client.states[-1]["sequence"] == 7, "ack of 3 should let 6 and 7 through"
    await client.send({"type": "ack", "sequence": 2})
    await states(client, 0.6)
    chain(client.states, 1)
    assert client.states[-1]["sequence"] == 7, "an ack below the last acknowledged was taken"


REFUSED_ACKS = {"99": 99, "0": 0, "minus_1": -1, "not_sent_yet_5": 5, "absent": ..., "huge": 1e300,
                "null": None, "text": "4"}


@case("flow", table={k: {"sequence": v} for k, v in REFUSED_ACKS.items()})
async def refused_ack_releases_nothing(env, sequence):
    room, client = await running(env)
    await states(client, 0.6)
    assert len(client.states) == 4
    await client.send({"type": "ack"} if sequence is ... else {"type": "ack", "sequence": sequence})
    await client.none_of("state", within=0.6)


@case("flow")
async def stale_ack_after_a_cumulative_one_releases_nothing(env):
    room, client = await running(env)
    await states(client, 0.6)
    await client.send({"type": "ack", "sequence": 4})
    await states(client, 0.8)
    assert len(client.states) == 8
    await client.send({"type": "ack", "sequence": 3})
    await client.none_of("state", within=0.6)


@case("flow")
async def acknowledged_stream_flows_ten_times_a_second(env):
    room, client = await running(env, auto_ack=True)
    got = await states(client, 2.0)
    assert 15 <= len(got) <= 25, f"{len(got)} states in 2 s"
    chain(client.states, 1)
    assert not client.refused


@case("flow")
async def hidden_connection_gets_nothing_until_visible(env):
    room, client = await running(env, auto_ack=True)
    await client.send({"type": "visibility", "hidden": True})
    await states(client, 0.3)
    await client.none_of("state", within=0.8)
    await client.send({"type": "visibility"})  # absent means visible
    await client.next("state", timeout=1)
    chain(client.states, 1)


@case("flow")
async def view_starts_a_new_stream_even_with_four_unacknowledged(env):
    room, client = await running(env)
    await states(client, 0.6)
    assert len(client.states) == 4
    await client.send({"type": "view", "planet": -1})
    result = await client.next("view_result")
    assert result == {"type": "view_result", "ok": True, "planet": -1}, result
    keyframe = await client.next("state", timeout=1)
    assert keyframe["sequence"] == 1 and isinstance(keyframe.get("full"), dict), str(keyframe)[:200]
    assert keyframe["full"]["planet"] == -1


@case("flow")
async def new_connection_starts_with_a_keyframe(env):
    room, client = await running(env, auto_ack=True)
    await states(client, 0.5)
    again, _ = await room.join(1)
    first = await again.next("state", timeout=2)
    assert first["sequence"] == 1 and "full" in first, str(first)[:200]


@case("flow", timeout=90)
async def watchdog_after_60_seconds_of_unacknowledged_states(env):
    # One run for four connections of one team, to pay the minute once:
    # silent: never acks; bogus: acks 99 every second, which must not reset the clock;
    # hidden: never acks but its page is hidden; steady: acks everything.
    room, steady = await running(env, auto_ack=True, config=dict(COOP, slots=4))
    room.config.approve(4)
    hidden, _ = await room.join(4)
    await hidden.send({"type": "visibility", "hidden": True})
    silent, _ = await room.join(2)
    bogus, _ = await room.join(3)
    await silent.next("state", timeout=2)
    opened = time.monotonic()

    async def keep_bogus_alive():
        while bogus.open_now:
            await bogus.send({"type": "ack", "sequence": 99})
            await asyncio.sleep(1)

    async def keep_hidden_alive():
        while hidden.open_now:
            await hidden.send({"type": "visibility", "hidden": True})
            await asyncio.sleep(0.25)

    tasks = [asyncio.ensure_future(keep_bogus_alive()), asyncio.ensure_future(keep_hidden_alive())]
    try:
        await silent.expect_close("timeout", timeout=70)
        silent_after = time.monotonic() - opened
        await bogus.expect_close("timeout", timeout=5)
        assert 58 <= silent_after <= 64, f"silent connection closed after {silent_after:.1f} s"
        await asyncio.sleep(2)
        for name, client in (("hidden", hidden), ("steady", steady)):
            assert client.open_now, f"{name} connection closed: {client.close_code} {client.close_reason}"
    finally:
        for task in tasks:
            task.cancel()
