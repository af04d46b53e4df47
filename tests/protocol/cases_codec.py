"""The state stream decoded by this battery's own decoder: two members of one team see the same
view at the same match time, fresh keyframes equal the views built from deltas, and every delta
holds exactly the differences between the two states it joins."""
import asyncio
import json
import time

from registry import case
from state_codec import Decoder, difference, same
from cases_flow import running

TEAM_VIEW_KEYS = {"team", "planet", "home", "elapsed", "winner", "defeated", "name", "model", "stock",
                  "ships", "ship_jobs", "engine", "weapon", "armor", "reactor", "teleportation",
                  "laser", "air_laser", "attack_locations", "flights", "planets", "viewable_planets",
                  "note", "ranking", "conquests", "orbit_station", "knowledge", "research",
                  "cost_preview", "factions"}


def by_elapsed(views):
    return {json.dumps(v.get("elapsed")): v for v in views}


def differing_keys(a, b):
    return sorted(k for k in set(a) | set(b) if not same(a.get(k), b.get(k)))


async def coop_pair(env, seconds, restart_second=False):
    room, first = await running(env, auto_ack=True)
    second, _ = await room.join(2, auto_ack=True)

    async def restart():
        while True:
            await asyncio.sleep(0.35)
            await second.send({"type": "view", "planet": -1})

    task = asyncio.ensure_future(restart()) if restart_second else None
    await asyncio.sleep(seconds)
    if task:
        task.cancel()
    return first, second


@case("codec", timeout=30)
async def two_members_of_one_team_see_the_same_view(env):
    first, second = await coop_pair(env, 4.0)
    a, b = by_elapsed(first.views), by_elapsed(second.views)
    common = sorted(set(a) & set(b))
    assert len(common) >= 10, f"only {len(common)} views at a common match time"
    for key in common:
        assert same(a[key], b[key]), f"views differ at elapsed {key}: {differing_keys(a[key], b[key])}"
    assert not first.refused and not second.refused


@case("codec", timeout=30)
async def fresh_keyframes_equal_the_views_built_from_deltas(env):
    first, second = await coop_pair(env, 4.0, restart_second=True)
    keyframes = [Decoder().decode(p) for p in second.states if "full" in p]
    assert len(keyframes) >= 5, f"{len(keyframes)} keyframes"
    deltas = by_elapsed(first.views[1:])
    matched = 0
    for view in keyframes:
        other = deltas.get(json.dumps(view.get("elapsed")))
        if other is not None:
            matched += 1
            assert same(view, other), f"keyframe differs: {differing_keys(view, other)}"
    assert matched >= 3, f"only {matched} keyframes met a delta-built view"


@case("codec", timeout=30)
async def every_delta_holds_exactly_the_differences(env):
    room, client = await running(env, auto_ack=True)
    await asyncio.sleep(3.0)
    decoder = Decoder()
    checked = changed = 0
    for packet in client.states:
        before = json.loads(json.dumps(decoder.baseline))
        assert decoder.decode(packet), f"decoder refused {packet.get('sequence')}"
        if "full" in packet:
            continue
        sets, removes = [], []
        difference(before, decoder.baseline, [], sets, removes)
        want = sorted(json.dumps(p) for p, _ in sets), sorted(json.dumps(p) for p in removes)
        got = sorted(json.dumps(p) for p, _ in packet["set"]), sorted(json.dumps(p) for p in packet["remove"])
        assert got == want, f"delta {packet['sequence']}: sent {got}, differences {want}"
        for path, _ in packet["set"]:
            assert all(isinstance(k, str) for k in path) and path, f"bad path {path}"
        checked += 1
        changed += bool(packet["set"] or packet["remove"])
    assert checked >= 15 and changed >= 1, (checked, changed)


@case("codec")
async def keyframe_holds_a_whole_team_view(env):
    room, client = await running(env)
    full = client.states[0]["full"]
    assert TEAM_VIEW_KEYS <= set(full), f"missing {sorted(TEAM_VIEW_KEYS - set(full))}"
    model = full["model"]
    for name in ("people", "buildings", "attackers", "air_transports"):
        assert isinstance(model.get(name), dict), f"model.{name} is not an id-keyed table"
    view = client.views[0]
    for name in ("people", "buildings", "attackers", "air_transports"):
        assert isinstance(view["model"][name], list)
    assert view["model"]["buildings"], "the home colony shows no building"
    assert full["winner"] == -1 and full["defeated"] is False
    assert -1 in full["viewable_planets"] and full["home"] == -1


@case("codec")
async def rival_teams_each_get_their_own_world(env):
    room = env.new_room(slots=2, creator=1)
    first, _ = await room.join(1, auto_ack=True)
    second, _ = await room.join(2, auto_ack=True)
    await first.send({"type": "start"})
    await first.next("state", timeout=10)
    await second.next("state", timeout=3)
    a, b = first.views[0], second.views[0]
    assert (a["team"], a["planet"], b["team"], b["planet"]) == (0, -1, 1, 0)
    assert [f["home"] for f in a["factions"]] == [-1, 0] == [f["home"] for f in b["factions"]]
    assert (a["name"], b["name"]) == ("Oyuncu 1", "Oyuncu 2")


@case("codec", timeout=20)
async def match_clock_runs_in_the_stream(env):
    room, client = await running(env, auto_ack=True)
    await asyncio.sleep(2.0)
    clocks = [v["elapsed"] for v in client.views]
    assert clocks == sorted(clocks), clocks
    assert 1.0 <= clocks[-1] - clocks[0] <= 3.0, f"match clock moved {clocks[-1] - clocks[0]} s in 2 s"


@case("codec", timeout=90)
async def closed_rival_is_taken_over_by_the_ai_after_60_seconds(env):
    room = env.new_room(slots=2, creator=1)
    first, _ = await room.join(1, auto_ack=True)
    second, _ = await room.join(2)
    await first.send({"type": "start"})
    await first.next("state", timeout=10)
    await second.close()
    closed = time.monotonic()

    def rival():
        return first.views[-1]["factions"][1]

    while time.monotonic() - closed < 55:
        await asyncio.sleep(1)
        assert not rival().get("ai_controlled", False), f"taken over after {time.monotonic() - closed:.0f} s"
    assert rival().get("offline_seconds", 0) > 45, rival()
    while not rival().get("ai_controlled", False):
        assert time.monotonic() - closed < 66, f"no takeover after 66 s: {rival()}"
        await asyncio.sleep(0.2)
    clock = first.views[-1]["elapsed"]
    await asyncio.sleep(1)
    assert first.views[-1]["elapsed"] > clock, "the match stopped"
