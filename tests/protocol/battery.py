#!/usr/bin/env python3
"""Protocol battery against the real room process.

Usage: battery.py --room PATH_TO_VORTANA_ROOM --group NAME [--work DIR] [--only SUBSTRING]
       battery.py --list

Every case prints one line: PASS, FAIL (with the reason), XFAIL (a known fault of the room,
listed in expected_failures.py with its reason) or XPASS (listed but now passing: take it off the
list). The run fails on any FAIL or XPASS.
"""
import argparse
import asyncio
import importlib
import os
import shutil
import sys

sys.dont_write_bytecode = True
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from room_harness import Room  # noqa: E402
import expected_failures  # noqa: E402

from registry import GROUPS, REGISTRY  # noqa: E402


class Env:
    """What a case receives: the shared room (when it named one) and a way to make more."""

    def __init__(self, binary, work):
        self.binary = binary
        self.work = work
        self.rooms = {}
        self.own = []
        self.counter = 0
        self.room = None

    def folder(self):
        self.counter += 1
        return tempfile.mkdtemp(prefix=f"room{self.counter}-", dir=self.work)

    def new_room(self, start=True, **config):
        room = Room(self.binary, self.folder(), **config)
        self.own.append(room)
        return room.start() if start else room

    async def shared(self, config):
        # One shared room at a time, so a group holds at most two of the few room ports.
        key = tuple(sorted(config.items()))
        for other in [k for k in self.rooms if k != key]:
            await self.rooms.pop(other).stop()
        room = self.rooms.get(key)
        if room is None or not room.process.alive():
            room = Room(self.binary, self.folder(), **config).start()
            self.rooms[key] = room
        return room

    async def finish_case(self, case):
        problems = []
        for room in self.own:
            report = room.process.sanitizer_report()
            await room.stop()
            if report:
                problems.append(f"sanitizer: {report}")
        self.own = []
        if self.room is not None:
            await self.room.close_clients()
            report = self.room.process.sanitizer_report()
            if report:
                problems.append(f"sanitizer: {report}")
            if not self.room.process.alive():
                problems.append(f"the room process ended (code {self.room.process.proc.returncode}); "
                                f"stderr {self.room.process.stderr_tail(600)!r}")
        return problems

    async def close(self):
        for room in list(self.rooms.values()) + self.own:
            await room.stop()


async def run_case(env, case):
    started = time.monotonic()
    env.room = None
    try:
        if case.room is not None:
            env.room = await env.shared(case.room)
        await asyncio.wait_for(case.fn(env, **case.params), case.timeout)
        error = None
    except asyncio.TimeoutError:
        error = f"case took longer than {case.timeout} s"
    except Exception as exc:  # a failed check or a broken connection: both are findings
        error = f"{type(exc).__name__}: {exc}"
        if not isinstance(exc, AssertionError):
            error += "\n" + "".join(traceback.format_exception(exc)[-3:])
    problems = await env.finish_case(case)
    if problems and error is None:
        error = "; ".join(problems)
    return error, time.monotonic() - started


async def run(binary, group, work, only):
    env = Env(binary, work)
    failures = []
    try:
        for case in [c for c in REGISTRY if c.group == group and (not only or only in c.id)]:
            error, seconds = await run_case(env, case)
            known = expected_failures.KNOWN.get(case.id)
            if error is None and known is None:
                print(f"PASS  {case.id}  ({seconds:.1f} s)", flush=True)
            elif error is None:
                print(f"XPASS {case.id}: listed as a known fault ({known}) but passes; "
                      "take it off the list", flush=True)
                failures.append(case.id)
            elif known is not None:
                print(f"XFAIL {case.id}: {known}\n      {error.splitlines()[0]}", flush=True)
            else:
                print(f"FAIL  {case.id}: {error}", flush=True)
                failures.append(case.id)
    finally:
        await env.close()
    return failures


def load_groups():
    for group in GROUPS:
        importlib.import_module(f"cases_{group}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--room")
    parser.add_argument("--group", choices=GROUPS)
    parser.add_argument("--work")
    parser.add_argument("--only")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    load_groups()
    if args.list:
        for c in REGISTRY:
            print(c.id)
        return 0
    if not args.room or not args.group:
        parser.error("--room and --group are needed")
    os.makedirs(args.work or tempfile.gettempdir(), exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"protocol-{args.group}-", dir=args.work)
    failures = asyncio.run(run(os.path.abspath(args.room), args.group, work, args.only))
    if failures:
        print(f"{len(failures)} failing: " + ", ".join(failures))
        print(f"room folders kept under {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
