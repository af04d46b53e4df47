#!/usr/bin/env python3
"""Runs the desktop QA client's live connection pages offscreen against real rooms and checks
their lines. The harness plays the outside part: it starts the room, issues the tickets, writes
"qa-fixture.json" beside a page address of its own (file://) and reads the client's output.

  surface    the local room page: vortana-room on 127.0.0.1:28504 with a configuration that
             admits the fixture's ticket (started by the harness's own connection first, as the
             page only plays a room that runs), the page's ready line
  transport  the live page through the whole local stack (scripts/services: nginx with TLS from
             its own CA, vortana-services starting the real room): a ranked bot match made for a
             fresh account and started by the harness, the service's next admission's ticket and
             a second permit for the rejoin, the page's three lines and
             "WEB LIVE CHECKS: PASS joins=2 building_preserved=true"
  fixture    a page whose folder holds no fixture: one error line and exit code 3

usage: check_qa_live.py MODE CLIENT BUILD_DIR SCRIPT [--room ROOM] [--services SCRIPT BIN]
"""

import argparse
import asyncio
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "protocol"))
sys.path.insert(0, os.path.join(HERE, "..", "services_host"))

from room_harness import Room, new_ticket, ticket_hash  # noqa: E402
from stack_test import Stack, UrllibClient, free_port, our_processes  # noqa: E402
from room_stack_test import WebSocket  # noqa: E402

SURFACE_PORT = 28504
SURFACE_LINE = "SURFACE WEB READY: actual local WebSocket authority connected"
LIVE_PASS = "WEB LIVE CHECKS: PASS joins=2 building_preserved=true"
PAGE_FAILED_EXIT = 3
CLIENT_TIMEOUT = 200
VERSION = "0.21.0"


def fail(message, out="", err=""):
    print("FAIL: " + message)
    if out:
        print("--- stdout\n" + out[-4000:])
    if err:
        print("--- stderr\n" + err[-4000:])
    sys.exit(1)


def page_folder(build_dir, name):
    folder = os.path.join(build_dir, "qa-data", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "page"))
    return folder


def write_fixture(folder, fixture):
    with open(os.path.join(folder, "page", "qa-fixture.json"), "w", encoding="utf-8") as f:
        json.dump(fixture, f)


def run_client(args, folder, params, extra_env=None):
    """The client offscreen with the page's parameters and address; (exit code, out, err)."""
    env = dict(os.environ)
    env.update({"XDG_DATA_HOME": os.path.join(folder, "user"), "SDL_VIDEODRIVER": "offscreen",
                "SDL_AUDIODRIVER": "dummy",
                "VORTANA_PAGE_PARAMS": params,
                "VORTANA_PAGE_URL": "file://" + os.path.join(folder, "page", "index.html")})
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    env.update(extra_env or {})
    os.makedirs(os.path.join(args.build_dir, "art-review"), exist_ok=True)
    started = time.monotonic()
    try:
        run = subprocess.run([args.client, "--script", args.script], cwd=args.build_dir, env=env,
                             capture_output=True, text=True, timeout=CLIENT_TIMEOUT)
    except subprocess.TimeoutExpired as e:
        fail(f"the client did not end within {CLIENT_TIMEOUT} s", str(e.stdout or ""),
             str(e.stderr or ""))
    print(f"client ran {time.monotonic() - started:.1f} s, exit {run.returncode}")
    return run.returncode, run.stdout, run.stderr


def lines_starting(text, prefix):
    return [line for line in text.splitlines() if line.startswith(prefix)]


def check_picture(args, name, out, err):
    path = os.path.join(args.build_dir, "art-review", name)
    try:
        with open(path, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                fail(f"{name} is no PNG", out, err)
    except OSError:
        fail(f"no review picture {name}", out, err)


async def started_room(room):
    """The room started by a connection of the harness's own, which then leaves."""
    client, welcome = await room.join(1, name="QA")
    if not welcome.get("owner"):
        raise AssertionError(f"the harness is not the room's creator: {welcome}")
    await client.send({"type": "start"})
    await client.next("state", timeout=20)
    await room.close_clients()


def surface(args):
    folder = page_folder(args.build_dir, "surface_preview")
    room = Room(args.room, os.path.join(folder, "room"), port=SURFACE_PORT, slots=1, bots=1,
                creator=1, room_id="LOCALQA19")
    # The page's fixed port lies in the room's default range, whatever the test run sets.
    room.process.environment = {"VORTANA_ROOM_PORTS": None}
    try:
        room.process.start(pick_port=False)
        room.config.approve(1)
        asyncio.run(started_room(room))
        write_fixture(folder, {"url": f"ws://127.0.0.1:{SURFACE_PORT}",
                               "ticket": room.ticket(1, name="QA")})
        code, out, err = run_client(args, folder, "qa_surface=1")
    finally:
        room.process.stop()
    if code != 0:
        fail(f"the client ended with {code}", out, err)
    if lines_starting(out, SURFACE_LINE) != [SURFACE_LINE]:
        fail(f"not exactly one line {SURFACE_LINE!r}", out, err)
    check_picture(args, "qa-surface-preview.png", out, err)
    print(SURFACE_LINE)


def _started(status_path):
    try:
        with open(status_path, encoding="utf-8") as f:
            return json.load(f).get("started") is True
    except (OSError, ValueError):
        return False


def add_permit(config_path, ticket):
    """A second one-time ticket for the room's one player, beside the service's own."""
    with open(config_path, encoding="utf-8") as f:
        config = json.load(f)
    permits = config.get("tickets") or {}
    if len(permits) != 1:
        raise AssertionError(f"the room's configuration holds {len(permits)} tickets")
    permit = dict(next(iter(permits.values())))
    permit["expires"] = int(time.time()) + 600
    permits[ticket_hash(ticket)] = permit
    config["tickets"] = permits
    with open(config_path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(config, f)
    os.replace(config_path + ".tmp", config_path)


def stack_logs(data):
    """The ends of the services' and rooms' logs, for a failure's report."""
    text = ""
    for root, _, files in os.walk(data):
        for name in files:
            if name.endswith((".log", ".stderr", ".out")):
                path = os.path.join(root, name)
                with open(path, errors="replace") as f:
                    text += f"\n--- {os.path.relpath(path, data)}\n" + f.read()[-3000:]
    return text


def transport(args):
    folder = page_folder(args.build_dir, "transport_preview")
    data = tempfile.mkdtemp(prefix="vortana-qa-live-")
    stack = Stack(args.services[0], args.services[1], data)
    port = free_port()
    stack.env["VORTANA_ROOM_BIN"] = args.room
    stack.env["VORTANA_ROOM_PORTS"] = f"{port}-{port}"
    stack.env["ASAN_OPTIONS"] = "detect_leaks=0"
    http = UrllibClient()
    out = err = ""
    left = []
    try:
        started = stack.run("start")
        if started.returncode != 0:
            fail("scripts/services start failed", started.stdout, started.stderr)
        ca = os.path.join(data, "tls", "ca.pem")

        def call(path, body, token=None):
            headers = {"Content-Type": "application/json", "X-VG-Client": "vortana"}
            if token:
                headers["X-VG-Session"] = token
            status, _, payload = http.call("POST", stack.host + path, body, headers, ca)
            try:
                return status, json.loads(payload)
            except ValueError:
                return status, None

        account = {"username": "QA Canli", "password": "uzun bir parola 7"}
        call("/api/index.php?action=register", account)
        _, login = call("/api/index.php?action=login", account)
        token = (login or {}).get("token", "")
        status, made = call("/vortana/service/solo", {"version": VERSION, "action": "new", "bots": 1},
                            token)
        if status != 200 or not (made or {}).get("ok"):
            fail(f"the ranked bot match was not made: {status} {made}")
        # The services write the room's configuration afresh from their own tickets when they
        # first see it started (one live ticket per player), so the match is started first by
        # a connection of the harness's own; the page's two tickets come after that: the
        # service's next admission and a second permit beside it.
        https_port = int(stack.env["VORTANA_HTTPS_PORT"])
        starter = WebSocket("localhost", https_port, f"/vortana/ws/{made['code']}", ca)
        starter.send({"type": "hello", "version": VERSION, "ticket": made["ticket"]})
        starter.receive_type("welcome")
        starter.send({"type": "start"})
        if starter.receive_type("state")[0] != 1:
            fail("the harness could not start the room")
        starter.close()
        status_path = os.path.join(data, "rooms", made["code"], "status.json")
        deadline = time.monotonic() + 15
        while not _started(status_path):
            if time.monotonic() > deadline:
                fail("the room never said it started")
            time.sleep(0.05)
        status, joined = call("/vortana/service/join", {"version": VERSION, "code": made["code"]},
                              token)
        if status != 200 or not (joined or {}).get("ok"):
            fail(f"the started room's admission was refused: {status} {joined}")
        second = new_ticket()
        add_permit(os.path.join(data, "rooms", made["code"], "room.json"), second)
        made["ticket"] = joined["ticket"]
        write_fixture(folder, {"url": made["ws"], "code": made["code"],
                               "tickets": [made["ticket"], second]})
        code, out, err = run_client(args, folder, "qa_online=1&qa_transport=1",
                                    {"VORTANA_DATA": data,
                                     "VORTANA_HTTPS_PORT": stack.env["VORTANA_HTTPS_PORT"]})
    finally:
        stack.run("stop")
        time.sleep(0.2)
        logs = stack_logs(data)
        left = our_processes(data)
        for pid, _ in left:
            os.kill(pid, 9)
        shutil.rmtree(data, ignore_errors=True)
    if left:
        fail(f"left running: {left}", out, err + logs)
    if code != 0:
        fail(f"the client ended with {code}", out, err + logs)
    live = lines_starting(out, "WEB LIVE ")
    for line in live:
        print(line)
    if len(live) != 3 or not live[0].startswith("WEB LIVE first_build_ms=") or \
            not live[1].startswith("WEB LIVE automatic_reconnect=true confirmed_buildings=") or \
            live[2] != LIVE_PASS:
        fail("the live page's lines are not the passing run's", out, err + logs)
    check_picture(args, "qa-transport-preview.png", out, err)


def fixture_missing(args):
    folder = page_folder(args.build_dir, "fixture_missing")
    code, out, err = run_client(args, folder, "qa_surface=1")
    wanted = "QA PAGE ERROR: qa-fixture.json is not JSON (HTTP 404)"
    if code != PAGE_FAILED_EXIT:
        fail(f"the client ended with {code}, not {PAGE_FAILED_EXIT}", out, err)
    if lines_starting(err, "QA PAGE ERROR: ") != [wanted]:
        fail(f"not exactly the error line {wanted!r}", out, err)
    print(wanted)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["surface", "transport", "fixture"])
    parser.add_argument("client")
    parser.add_argument("build_dir")
    parser.add_argument("script")
    parser.add_argument("--room")
    parser.add_argument("--services", nargs=2)
    args = parser.parse_args()
    {"surface": surface, "transport": transport, "fixture": fixture_missing}[args.mode](args)


if __name__ == "__main__":
    main()
