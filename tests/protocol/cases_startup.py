"""Start-up: every unusable start ends with code 2 and no ready line; a usable one prints the
ready line and listens; a checkpoint that cannot be used leaves an empty room."""
import asyncio
import json
import os
import socket

from registry import case
from room_harness import READY_LINE, Room, RoomProcess, port_is_free, port_range


def free_port():
    for port in port_range():
        if port_is_free(port):
            return port
    raise AssertionError("no free room port")


def expect_exit_2(env, args=None, content=None, port=None, environment=None):
    room = Room(env.binary, env.folder())
    if content is not None:
        text = content if isinstance(content, str) else json.dumps(content)
        room.config.write(text.replace("@PORT@", str(port or free_port())))
    process = RoomProcess(env.binary, room.config,
                          args=[a.replace("@CONFIG@", room.config.path).replace("@FOLDER@", room.config.folder)
                                for a in args]
                          if args is not None else None, environment=environment)
    env.own.append(room)
    room.process = process
    code = process.launch(timeout=20.0)
    assert code is not None, "the room started and printed its ready line"
    assert code == 2, f"exit code {code}, expected 2; stderr {process.stderr_tail(400)!r}"
    assert not any(READY_LINE in line for line in process.lines), "ready line printed"


BAD_ARGUMENTS = {
    "no_arguments": [],
    "config_is_last": ["--config"],
    "config_misspelt": ["--conf", "@CONFIG@"],
    "missing_file": ["--config", "@CONFIG@.absent"],
    "path_is_a_folder": ["--config", "@FOLDER@"],
}


@case("startup", table={k: {"args": v} for k, v in BAD_ARGUMENTS.items()})
async def bad_arguments_exit_2(env, args):
    expect_exit_2(env, args=args)


def config(**changes):
    base = {"port": "@PORT@", "checkpoint": "cp.json", "status": "st.json", "result": "rs.json",
            "id": "x", "slots": 2, "bots": 0, "cooperative": False, "creator": 1, "tickets": {},
            "approved": {}}
    base.update(changes)
    return json.dumps(base).replace('"@PORT@"', "@PORT@")


BAD_CONTENTS = {
    "json_array": "[1, 2]",
    "empty_object": "{}",
    "empty_file": "",
    "not_json": "{port: 28501",
    "json_string": '"room"',
    "port_absent": json.dumps({"id": "x", "slots": 2, "creator": 1}),
    "port_28505": config(port=28505),
    "port_28500": config(port=28500),
    "port_negative": config(port=-28501),
    "port_wraps_to_16_bits": config(port=28501 + 65536),
    "port_huge": config(port=1e300),
}


@case("startup", table={k: {"content": v} for k, v in BAD_CONTENTS.items()})
async def bad_config_exit_2(env, content):
    expect_exit_2(env, args=["--config", "@CONFIG@"], content=content)


@case("startup")
async def port_in_use_exits_2(env):
    port = free_port()
    with socket.socket() as holder:
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("127.0.0.1", port))
        holder.listen()
        expect_exit_2(env, args=["--config", "@CONFIG@"], content=config(), port=port)


@case("startup")
async def good_config_prints_ready_and_listens(env):
    room = env.new_room()
    assert room.process.lines.count(READY_LINE) == 1, room.process.lines
    client, welcome = await room.join(1)
    assert welcome["started"] is False and welcome["owner"] is True, welcome


BAD_CHECKPOINTS = {"garbage": "{not json", "array": "[]", "empty": ""}


@case("startup", table={k: {"checkpoint": v} for k, v in BAD_CHECKPOINTS.items()})
async def unusable_checkpoint_leaves_an_empty_room(env, checkpoint):
    room = env.new_room(start=False)
    with open(room.config.data["checkpoint"], "w") as f:
        f.write(checkpoint)
    room.start()
    client, welcome = await room.join(1)
    assert welcome["started"] is False, welcome
    await client.next("lobby")


@case("startup")
async def unknown_keys_are_ignored(env):
    # Keys the room does not know are left alone; the room service may add its own.
    room = env.new_room(start=False)
    room.config.data["service_note"] = {"any": [1, 2]}
    room.config.write()
    room.start()
    await room.join(1)
    # The status is written right after the welcome is sent.
    for _ in range(40):
        if os.path.exists(room.config.data["status"]):
            break
        await asyncio.sleep(0.025)
    assert room.status()["members"][0]["id"] == 1, room.status()


@case("startup", table={"28505_by_default": {"port": 28505, "setting": None},
                        "28500_by_default": {"port": 28500, "setting": None},
                        "outside_the_setting": {"port": 28504, "setting": "28700-28739"},
                        "setting_unreadable": {"port": 28501, "setting": "many"},
                        "setting_reversed": {"port": 28501, "setting": "28504-28501"}})
async def port_outside_the_allowed_range_exits_2(env, port, setting):
    expect_exit_2(env, args=["--config", "@CONFIG@"], content=config(port=port), port=port,
                  environment={"VORTANA_ROOM_PORTS": setting})
