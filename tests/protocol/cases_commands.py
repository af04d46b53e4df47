"""Commands that do not depend on the screen's captions: the checks of each op, numbering, the
31-per-second rate, the planet check, "view", "landing_preview" and "save_leave"."""
import asyncio

from registry import case
from room_harness import both_languages, english

# Team 0 lives on world -1, which has no orbital station; the bot of team 1 lives on world 0.
ROOM = {"slots": 4, "cooperative": True, "bots": 1, "creator": 1, "room_id": "cmd"}
GENERIC = "Emir uygulanamadı. Seçili gemi, hedef ve yakıt durumunu kontrol edin."
RATE = "Çok hızlı emir verildi. Bir saniye bekleyip tekrar deneyin."
WRONG_WORLD = "Gezegen görünümü değişiyor. Güncel görüntü açılınca emri tekrar verin."
NO_VIEW = "Bu gezegende nüfusunuz veya geminiz yok."
NO_STATION = "Bu gezegenin yörüngesinde yakıt istasyonu yok."
PEOPLE_GONE = "Seçili personel artık burada değil. Birlikleri yeniden seçin."
SHIP_GONE = "Seçili gemi artık bu gezegende değil. Gemiyi yeniden seçin."
NO_HOVER_SHIP = "Önce kaldırılacak gemiyi seçin."


def said(source, lang):
    return source if lang == "tr" else (english(source) or f"<no English entry for {source!r}>")


class Commander:
    """One admitted connection of account 1 in the running shared room, numbering on from the
    last number the room reported."""

    def __init__(self, client, welcome):
        self.client = client
        self.last = welcome["sequence"]

    def envelope(self, op, lang="tr", planet=-1, selection=None, sequence=None, **fields):
        command = {"op": op, "planet": planet, "lang": lang,
                   "selection": selection or {"people": [], "ships": [], "building": -1,
                                              "village": -1, "deposit": [-1, -1]}}
        command.update(fields)
        command = {k: v for k, v in command.items() if v is not ...}
        if sequence is None:
            self.last += 1
            sequence = self.last
        return {"type": "command", "sequence": sequence, "command": command}

    async def result(self, sequence, timeout=3.0):
        while True:
            message = await self.client.next("command_result", timeout=timeout)
            if message.get("sequence") == sequence:
                return message

    async def run(self, op, **fields):
        packet = self.envelope(op, **fields)
        await self.client.send(packet)
        return await self.result(packet["sequence"])

    async def unanswered(self, within=0.6):
        await self.client.none_of("command_result", within=within)


async def commander(env, account=1):
    room = env.room
    if not getattr(room, "running", False):
        room.config.approve(1, *range(20, 60))
        creator, _ = await room.join(1)
        await creator.send({"type": "start"})
        await creator.next("state", timeout=10)
        room.running = True
        await room.close_clients()
    client, welcome = await room.join(account, auto_ack=True)
    await client.next("state", timeout=3)
    return Commander(client, welcome)


def refused_with(result, note):
    assert result["ok"] is False, result
    assert result["note"] == note, f"note {result['note']!r}, expected {note!r}"


CARGO_CHECKS = {
    "mud_tr": ({"mode": "load", "key": "mud", "amount": 5}, "tr"),
    "mud_en": ({"mode": "load", "key": "mud", "amount": 5}, "en"),
    "amount_161": ({"mode": "load", "key": "iron", "amount": 161}, "tr"),
    "amount_negative": ({"mode": "unload", "key": "iron", "amount": -1}, "en"),
    "amount_text": ({"mode": "load", "key": "iron", "amount": "5"}, "tr"),
    "amount_absent": ({"mode": "load", "key": "iron", "amount": ...}, "tr"),
    "amount_huge": ({"mode": "load", "key": "iron", "amount": 1e308}, "tr"),
    "key_absent": ({"mode": "load", "key": ..., "amount": 5}, "en"),
    "key_upper_case": ({"mode": "load", "key": "IRON", "amount": 5}, "tr"),
    "mode_unknown": ({"mode": "steal", "key": "iron", "amount": 5}, "en"),
}


@case("commands", room=ROOM, table={k: {"fields": f, "lang": l} for k, (f, l) in CARGO_CHECKS.items()})
async def cargo_check_refusal(env, fields, lang):
    cmd = await commander(env)
    result = await cmd.run("cargo", lang=lang, **fields)
    refused_with(result, said(GENERIC, lang))
    assert result["reply"] == {}, result
    assert isinstance(result["server_ms"], (int, float)) and result["server_ms"] >= 0, result


MAP_CHECKS = {
    "x_161": {"point": [161, 0]}, "y_minus_160_5": {"point": [0, -160.5]},
    "one_coordinate": {"point": [1]}, "three_coordinates": {"point": [1, 2, 3]},
    "text_coordinate": {"point": ["a", 1]}, "null_coordinate": {"point": [None, 0]},
    "point_absent": {"point": ...}, "point_object": {"point": {"x": 1, "y": 2}},
    "huge": {"point": [1e308, 0]},
    "button_3": {"button": 3}, "button_0": {"button": 0}, "button_absent": {"button": ...},
    "placement_shipyard_tank": {"placement": "shipyard:tank"},
    "placement_unknown_building": {"placement": "castle"},
    "placement_number": {"placement": 5},
}


@case("commands", room=ROOM, table={k: {"fields": v} for k, v in MAP_CHECKS.items()})
async def map_check_refusal(env, fields):
    cmd = await commander(env)
    command = {"point": [10, 10], "button": 1, "placement": "", "target": {}}
    command.update(fields)
    refused_with(await cmd.run("map", lang="en", **command), said(GENERIC, "en"))


@case("commands", room=ROOM, table={k: {"point": v} for k, v in
                                    {"corner": [160, -160], "other_corner": [-160, 160],
                                     "origin": [0, 0], "reals": [3.5, 7.25]}.items()})
async def left_click_without_placement_is_accepted(env, point):
    cmd = await commander(env)
    result = await cmd.run("map", point=point, button=1, placement="", target={})
    assert result["ok"] is True, result


@case("commands", room=ROOM, table={"en": {"lang": "en"}, "tr": {"lang": "tr"}})
async def orbit_refuel_on_a_world_without_a_station(env, lang):
    cmd = await commander(env)
    refused_with(await cmd.run("orbit_refuel", lang=lang), said(NO_STATION, lang))


SELECTIONS = {
    "129_people": ({"people": list(range(1000, 1129)), "ships": []}, GENERIC),
    "33_ships": ({"people": [], "ships": list(range(1000, 1033))}, GENERIC),
    "128_unknown_people": ({"people": list(range(1000, 1128)), "ships": []}, PEOPLE_GONE),
    "32_unknown_ships": ({"people": [], "ships": list(range(1000, 1032))}, SHIP_GONE),
    "one_unknown_person": ({"people": [987654], "ships": []}, PEOPLE_GONE),
}


@case("commands", room=ROOM, table={f"{k}_{lang}": {"selection": s, "note": n, "lang": lang}
                                    for k, (s, n) in SELECTIONS.items() for lang in ("tr", "en")})
async def selection_is_checked_before_the_op(env, selection, note, lang):
    cmd = await commander(env)
    # The selection is restored before the command's language is taken up, so its sentence
    # comes in the language of the command before it: send one in the same language first.
    await cmd.run("orbit_refuel", lang=lang)
    selection = dict(selection, building=-1, village=-1, deposit=[-1, -1])
    result = await cmd.run("cargo", lang=lang, selection=selection, mode="all", key="iron", amount=0)
    refused_with(result, said(note, lang))
    assert result["reply"] == {}, result


OTHER_REFUSALS = {
    "unknown_op": ("dance", {}, GENERIC),
    "op_absent": (..., {}, GENERIC),
    "button_caption_missing": ("button", {"text": "Böyle bir düğme yok"}, GENERIC),
    "ship_hover_without_ship": ("ship_hover", {"text": "x"}, NO_HOVER_SHIP),
}


@case("commands", room=ROOM, table={f"{k}_{lang}": {"op": op, "fields": f, "note": n, "lang": lang}
                                    for k, (op, f, n) in OTHER_REFUSALS.items() for lang in ("tr", "en")})
async def op_refusal(env, op, fields, note, lang):
    cmd = await commander(env)
    refused_with(await cmd.run(op, lang=lang, **fields), said(note, lang))


SPACE = {"flight_without_ship": ("flight", {"target": 0, "choose_on_arrival": True}),
         "land_unknown_fleet": ("land_fleet", {"group": 424242, "x": 5, "y": 5}),
         "flight_to_world_9": ("flight", {"target": 9, "ships": ...})}


@case("commands", room=ROOM, table={k: {"op": op, "fields": f} for k, (op, f) in SPACE.items()})
async def space_command_is_refused(env, op, fields):
    cmd = await commander(env)
    result = await cmd.run(op, **{k: v for k, v in fields.items() if v is not ...})
    assert result["ok"] is False and isinstance(result["note"], str), result


@case("commands", room=ROOM, timeout=20, table={"one_write": {"gap": 0}, "spread": {"gap": 0.015}})
async def thirty_two_commands_in_a_burst(env, gap):
    cmd = await commander(env)
    packets = [cmd.envelope("cargo", lang="en", mode="load", key="mud", amount=1) for _ in range(32)]
    if gap:
        for p in packets:
            await cmd.client.send(p)
            await asyncio.sleep(gap)
    else:
        await asyncio.gather(*(cmd.client.send(p) for p in packets))
    answers = {}
    try:
        while len(answers) < 32:
            message = await cmd.client.next("command_result", timeout=3)
            answers[message["sequence"]] = message
    except AssertionError:
        pass
    missing = [p["sequence"] - cmd.last + 32 for p in packets if p["sequence"] not in answers]
    assert not missing, f"no answer to burst commands {missing} of 1..32"
    results = [answers[p["sequence"]] for p in packets]
    for r in results[:31]:
        refused_with(r, said(GENERIC, "en"))
    assert results[31]["ok"] is False and results[31]["note"] in both_languages(RATE), results[31]
    # The refused number was not used up: the same number a second later passes the rate check.
    await asyncio.sleep(1.05)
    await cmd.client.send(packets[31])
    refused_with(await cmd.result(packets[31]["sequence"]), said(GENERIC, "en"))


NUMBERING = {"repeated": lambda last: last, "lower": lambda last: last - 1, "zero": lambda last: 0,
             "negative": lambda last: -5, "absent": lambda last: ...}


@case("commands", room=ROOM, table={k: {"number": v} for k, v in NUMBERING.items()})
async def number_not_above_the_last_is_dropped(env, number):
    cmd = await commander(env)
    await cmd.run("orbit_refuel")
    packet = cmd.envelope("orbit_refuel", sequence=number(cmd.last))
    if packet["sequence"] is ...:
        del packet["sequence"]
    await cmd.client.send(packet)
    await cmd.unanswered()
    # The next number is still answered.
    result = await cmd.run("orbit_refuel")
    assert result["sequence"] == cmd.last


@case("commands", room=ROOM)
async def numbers_carry_across_reconnections(env):
    cmd = await commander(env)
    await cmd.run("orbit_refuel")
    last = cmd.last
    again = await commander(env)
    assert again.last == last, f"welcome says {again.last}, last accepted {last}"
    await again.client.send(again.envelope("orbit_refuel", sequence=last))
    await again.unanswered()


@case("commands", room=ROOM, table={"world_2": {"planet": 2}, "world_0": {"planet": 0},
                                    "planet_absent": {"planet": ...}})
async def command_for_another_world(env, planet):
    cmd = await commander(env)
    packet = cmd.envelope("orbit_refuel", planet=planet)
    await cmd.client.send(packet)
    result = await cmd.result(packet["sequence"])
    assert result["ok"] is False and result["note"] in both_languages(WRONG_WORLD), result
    # The refusal counted for numbering: the same number for the right world gets no answer.
    await cmd.client.send(cmd.envelope("orbit_refuel", sequence=packet["sequence"]))
    await cmd.unanswered()


VIEWS = {"world_2": 2, "world_0": 0, "world_1": 1, "world_3": 3, "world_7": 7, "world_minus_2": -2,
         "absent": ..., "text": "2"}


@case("commands", room=ROOM, table={k: {"planet": v} for k, v in VIEWS.items()})
async def view_of_a_world_without_presence_is_refused(env, planet):
    cmd = await commander(env)
    client = cmd.client
    await client.send({"type": "view"} if planet is ... else {"type": "view", "planet": planet})
    result = await client.next("view_result")
    assert result["ok"] is False and result["reason"] in both_languages(NO_VIEW), result
    if isinstance(planet, int):
        assert result["planet"] == planet, result
    # The stream goes on on the old world: no keyframe, the next delta joins the chain.
    seen = len(client.states)
    await client.next("state", timeout=1)
    later = client.states[seen:]
    assert later and all("full" not in s for s in later), [s.get("sequence") for s in later]
    assert client.views[-1]["planet"] == -1 and not client.refused


@case("commands", room=ROOM, table={k: {"target": v} for k, v in
                                    {"4": 4, "minus_2": -2, "99": 99, "absent": ...}.items()})
async def landing_preview_outside_the_worlds_is_ignored(env, target):
    cmd = await commander(env)
    await cmd.client.send({"type": "landing_preview"} if target is ...
                          else {"type": "landing_preview", "target": target})
    await cmd.client.none_of("landing_preview", within=0.6)


@case("commands", room=ROOM, table={"home": {"target": -1, "colonized": True},
                                    "world_0": {"target": 0, "colonized": False}})
async def landing_preview_describes_the_world(env, target, colonized):
    cmd = await commander(env)
    await cmd.client.send({"type": "landing_preview", "target": target})
    answer = await cmd.client.next("landing_preview")
    assert answer["target"] == target, answer
    record = answer["record"]
    assert set(record) >= {"model", "stock", "ships", "colonized"}, sorted(record)
    assert record["colonized"] is colonized, record["colonized"]
    pads = [b for b in record["model"].get("buildings", []) if "landing_reserved" in b]
    if target == -1:
        assert pads, "the home's launch pad carries no landing_reserved"
    # Looking at another world did not move the connection's own view; the record it made is
    # the team's now, but not a world it may watch.
    await cmd.client.next("state", timeout=1)
    view = cmd.client.views[-1]
    assert view["planet"] == -1
    assert target in view["planets"], view["planets"]
    assert target == -1 or target not in view["viewable_planets"], view["viewable_planets"]


@case("commands", room=ROOM)
async def after_save_leave_the_connection_is_not_served(env):
    cmd = await commander(env)
    await cmd.client.send({"type": "save_leave"})
    result = await cmd.client.next("save_leave_result")
    assert result == {"type": "save_leave_result", "ok": True, "paused": False}, result
    await cmd.client.send(cmd.envelope("orbit_refuel"))
    await cmd.client.send({"type": "view", "planet": -1})
    await cmd.client.send({"type": "landing_preview", "target": -1})
    await cmd.client.none_of("command_result", "view_result", "landing_preview", within=0.6)
    await cmd.client.send({"type": "ping"})
    await cmd.client.next("pong")


@case("commands", room=ROOM)
async def accepted_view_of_home_restarts_the_stream(env):
    cmd = await commander(env)
    await cmd.client.send({"type": "view", "planet": -1})
    assert (await cmd.client.next("view_result")) == {"type": "view_result", "ok": True, "planet": -1}
    keyframe = await cmd.client.next("state", timeout=1)
    assert keyframe["sequence"] == 1 and "full" in keyframe, str(keyframe)[:200]


HUGE = 1e300
OUT_OF_RANGE = {
    "sequence_huge": {"type": "command", "sequence": HUGE, "command": {"op": "orbit_refuel", "planet": -1}},
    "sequence_minus_huge": {"type": "command", "sequence": -HUGE, "command": {"op": "orbit_refuel"}},
    "sequence_2_pow_63": {"type": "command", "sequence": 2**63, "command": {"op": "orbit_refuel", "planet": -1}},
    "sequence_2_pow_64": {"type": "command", "sequence": 2**64, "command": {"op": "orbit_refuel", "planet": -1}},
    "sequence_real": {"type": "command", "sequence": 1.5, "command": {"op": "orbit_refuel", "planet": -1}},
    "command_planet_huge": {"type": "command", "sequence": 1, "command": {"op": "orbit_refuel", "planet": HUGE}},
    "command_not_object": {"type": "command", "sequence": 1, "command": [1, 2]},
    "command_absent": {"type": "command", "sequence": 1},
    "view_huge": {"type": "view", "planet": HUGE},
    "view_minus_huge": {"type": "view", "planet": -HUGE},
    "preview_huge": {"type": "landing_preview", "target": HUGE},
    "preview_minus_huge": {"type": "landing_preview", "target": -HUGE},
    "visibility_text": {"type": "visibility", "hidden": "yes"},
    "visibility_number": {"type": "visibility", "hidden": HUGE},
    "selection_ids_huge": {"type": "command", "sequence": 1, "command": {
        "op": "cargo", "planet": -1, "mode": "all", "key": "iron", "amount": 0,
        "selection": {"people": [HUGE], "ships": [-HUGE], "building": HUGE, "village": -HUGE,
                      "deposit": [HUGE, HUGE]}}},
    "selection_not_lists": {"type": "command", "sequence": 1, "command": {
        "op": "cargo", "planet": -1, "mode": "all", "key": "iron", "amount": 0,
        "selection": {"people": "all", "ships": {"1": 1}, "deposit": 7}}},
    "land_fleet_huge": {"type": "command", "sequence": 1, "command": {
        "op": "land_fleet", "planet": -1, "group": HUGE, "x": HUGE, "y": -HUGE}},
    "flight_huge": {"type": "command", "sequence": 1, "command": {
        "op": "flight", "planet": -1, "target": HUGE, "x": HUGE, "y": HUGE,
        "selection": {"ships": [1]}}},
    "map_target_huge": {"type": "command", "sequence": 1, "command": {
        "op": "map", "planet": -1, "point": [1, 1], "button": 2, "placement": "",
        "target": {"kind": "building", "id": HUGE, "key": ""}, "selection": {"ships": [1]}}},
    "map_ground_order_huge": {"type": "command", "sequence": 1, "command": {
        "op": "map", "planet": -1, "point": [2, 2], "button": 2, "placement": "",
        "target": {"kind": "ground", "id": -HUGE}, "selection": {"people": [HUGE]}}},
}


@case("commands", room=ROOM, table={k: {"message": v, "account": 20 + i}
                                    for i, (k, v) in enumerate(OUT_OF_RANGE.items())})
async def out_of_range_values_are_survived(env, message, account):
    # Each case has an account of its own, since a clamped huge number would end its numbering.
    cmd = await commander(env, account)
    await cmd.client.send(message)
    await cmd.client.send({"type": "visibility", "hidden": False})
    await cmd.client.send({"type": "ping"})
    await cmd.client.next("pong")


@case("commands", room=ROOM)
async def a_new_connection_after_save_leave_is_served(env):
    cmd = await commander(env)
    await cmd.client.send({"type": "save_leave"})
    await cmd.client.next("save_leave_result")
    again = await commander(env)
    result = await again.run("orbit_refuel")
    assert result["ok"] is False and result["sequence"] == again.last, result


@case("commands", room=ROOM, timeout=20)
async def an_applied_command_publishes_at_once(env):
    # The regular beat is every 0.1 s, so after answers at random moments it would come after
    # lags spread over 0 to 0.1 s; the publication that follows an applied command comes after
    # the same short lag (the time to build the view) every time.
    import random
    import time
    cmd = await commander(env)
    lags = []
    for _ in range(8):
        await asyncio.sleep(random.uniform(0.12, 0.25))
        packet = cmd.envelope("map", point=[0, 0], button=1, placement="", target={})
        await cmd.client.send(packet)
        await cmd.result(packet["sequence"])
        answered = time.monotonic()
        await cmd.client.next("state", timeout=1)
        lags.append(time.monotonic() - answered)
    assert max(lags) - min(lags) < 0.04 and max(lags) < 0.1, [round(x, 3) for x in lags]
