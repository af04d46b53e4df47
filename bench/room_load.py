#!/usr/bin/python3
"""Load and soak of room processes on one machine, over loopback only. Run by hand:

  bench/room_load.py load --room build/release/vortana-room --rooms 160 --seconds 120
  bench/room_load.py load --room build/release/vortana-room --rooms 160 --developed
  bench/room_load.py soak --room build/release/vortana-room --reconnects 1000

`load` starts N rooms of five seats (the given number of humans, bots in the other seats),
pinned to the first --cores cores, and drives every human from headless clients that play at a
player's rate: they acknowledge every state, give a command every ~2 s (a map click moving a
few people, or a button) and ask for a `view` now and then. After a warm-up it measures each
room's tick (frames that stepped the match) from the room's own `ROOM FRAMES` log lines, its
CPU from /proc/<pid>/stat, its resident memory, and the bytes each player received.

With --developed every room starts from the checkpoint of a developed match (every home about
60 buildings and 150 people, every team on every home world), written by the release build's
bench/vortana-developed-checkpoint and restored by each room as after a restart.

`soak` runs one room whose players reconnect again and again, each time with a fresh ticket
written into the configuration (living --ticket-seconds, as the room service issues them),
checks each reconnection gets a keyframe soon, and samples the room's resident memory and open
descriptors (--csv writes them; bench/soak_plot.py draws them). It ends after --reconnects or
--seconds, whichever comes first. Players stay --stay seconds and give commands while they
stay; the last --churn of them come and go fast:

  bench/room_load.py soak --room build/release/vortana-room --reconnects 0 --seconds 3600 \
      --stay 5,60 --churn 1 --sample 10 --csv soak.csv

Every room and client process this starts is ended on the way out, also on failure.
Needs Debian's python3-websockets (run with /usr/bin/python3)."""
import argparse
import asyncio
import hashlib
import json
import os
import random
import secrets
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

VERSION = "0.21.0"
READY = "VORTANA ROOM READY"
SEATS = 5
FRAME_LOG_SECONDS = 5
FAST_STAY = (0.15, 0.5)  # seconds a fast-reconnecting player stays
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")

children = []


def end_children():
    for p in children:
        if p.poll() is None:
            p.kill()
    for p in children:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    children.clear()


def on_signal(signum, _frame):
    end_children()
    sys.exit(128 + signum)


# ---------------------------------------------------------------- room files and processes


def new_ticket():
    text = secrets.token_hex(32)  # 64 characters
    return text, hashlib.sha256(text.encode()).hexdigest()


def write_json(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(value, f)
    os.replace(tmp, path)


def room_config(folder, port, index, accounts, tickets):
    """accounts: [(id, name)]; tickets: {sha256: account id}."""
    names = dict(accounts)
    expires = time.time() + 86400
    return {
        "port": port,
        "id": f"load-{index}",
        "checkpoint": os.path.join(folder, "checkpoint.json"),
        "status": os.path.join(folder, "status.json"),
        "result": os.path.join(folder, "result.json"),
        "slots": len(accounts),
        "bots": SEATS - len(accounts),
        "cooperative": False,
        "creator": accounts[0][0],
        "tickets": {h: {"id": a, "name": names[a], "expires": expires} for h, a in tickets.items()},
        "approved": {str(a): True for a, _ in accounts},
    }


def raise_session(nice):
    """With the kernel's autogroups a nice value counts only against processes of the same
    session: a run at a negative --nice takes a session of its own and gives it that nice, so
    its rooms and clients come before other sessions' work as asked."""
    if nice >= 0:
        return
    try:
        os.setsid()
    except OSError:
        # A process group's leader (started straight from a shell) cannot; the shell's own
        # session is left alone. Run under timeout(1) or setsid(1) for the nice to count.
        print("note: --nice counts only within this shell's session", flush=True)
        return
    try:
        with open("/proc/self/autogroup", "w") as f:
            f.write(str(nice))
    except OSError:
        pass  # no autogroups, or not allowed: the plain nice value is all there is


def start_room(binary, folder, config, cores, ports, nice=0):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "config.json")
    write_json(path, config)
    env = dict(os.environ, VORTANA_ROOM_PORTS=ports, VORTANA_ROOM_FRAME_LOG=str(FRAME_LOG_SECONDS))
    log = open(os.path.join(folder, "room.log"), "w")
    cmd = [binary, "--config", path]
    if cores:
        cmd = ["taskset", "-c", cores] + cmd
    if nice:
        cmd = ["nice", "-n", str(nice)] + cmd
    p = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, env=env)
    children.append(p)
    return p


def wait_ready(folder, proc, timeout=30):
    end = time.time() + timeout
    log = os.path.join(folder, "room.log")
    while time.time() < end:
        if proc.poll() is not None:
            raise RuntimeError(f"room in {folder} ended with {proc.returncode}")
        with open(log, encoding="utf-8", errors="replace") as f:
            if READY in f.read():
                return
        time.sleep(0.05)
    raise RuntimeError(f"room in {folder} not ready in {timeout} s")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def rss_mib(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE / 2**20


def anon_mib(pid):
    """The resident memory of the heap and stacks alone: unlike RSS it does not fall when the
    kernel drops the program's file pages under another process's memory pressure."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("RssAnon:"):
                return int(line.split()[1]) / 1024
    return 0.0


def run_wait_seconds(pid):
    """Time the process spent runnable but waiting for a core (the scheduler's run queue)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[1]) / 1e9


def available_mib():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) / 1024
    return float("inf")


def sleep_watching(until, floor):
    """Sleeps until the time, ending the run if the machine's free memory falls under the floor
    (the machine is shared: a run must never push other work into the out-of-memory killer)."""
    while True:
        left = until - time.time()
        if left <= 0:
            return
        if available_mib() < floor:
            end_children()
            sys.exit(f"load: ended: available memory under {floor:.0f} MiB")
        time.sleep(min(1.0, left))


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def frame_lines(folder, offset):
    """The room's ROOM FRAMES lines after offset, as dicts of numbers."""
    rows = []
    with open(os.path.join(folder, "room.log"), encoding="utf-8", errors="replace") as f:
        f.seek(offset)
        for line in f:
            if "ROOM FRAMES" not in line:
                continue
            row = {}
            for part in line.split():
                if "=" in part:
                    k, v = part.split("=", 1)
                    row[k] = float(v)
            rows.append(row)
    return rows


def pct(values, p):
    if not values:
        return 0.0
    s = sorted(values)
    return s[min(len(s), max(1, -(-len(s) * p // 100))) - 1]


# ---------------------------------------------------------------- the simulated player


class Player:
    def __init__(self, port, ticket, creator, humans, window):
        self.port, self.ticket, self.creator, self.humans = port, ticket, creator, humans
        self.window = window  # (start, end) unix times of the measurement
        self.bytes = 0
        self.states = 0
        self.keyframes = 0
        self.commands = 0
        self.results_ok = 0
        self.results = 0
        self.latencies = []
        self.errors = []
        self.sent_at = {}
        self.sequence = 0
        self.planet = None
        self.home = None
        self.people = []
        self.buildings = []

    def learn(self, full):
        self.planet = full.get("planet", self.planet)
        self.home = full.get("home", self.home)
        team = full.get("team")
        model = full.get("model") or {}

        def rows(v):
            v = v.values() if isinstance(v, dict) else v if isinstance(v, list) else []
            return [r for r in v if isinstance(r, dict) and "id" in r]
        self.people = [p for p in rows(model.get("people")) if p.get("team") == team
                       and not p.get("aboard")]
        self.buildings = [b["id"] for b in rows(model.get("buildings"))
                          if b.get("owner_id") == team and b.get("progress", 0) >= 1.0]

    def command(self):
        roll = random.random()
        if roll < 0.7 and self.people:
            chosen = random.sample(self.people, min(len(self.people), random.randint(1, 3)))
            x, y = (chosen[0].get("x", 20.0), chosen[0].get("y", 20.0))
            point = [max(1.0, min(126.0, x + random.uniform(-8, 8))),
                     max(1.0, min(126.0, y + random.uniform(-8, 8)))]
            return {"op": "map", "lang": "tr", "point": point, "button": 1, "placement": "",
                    "target": {}, "selection": {"people": [p["id"] for p in chosen]}}
        if roll < 0.85 and self.buildings:
            return {"op": "button", "lang": "tr", "text": "BOŞTAKİ UYGUN PERSONELİ ATA",
                    "selection": {"building": random.choice(self.buildings)}}
        if self.people:
            return {"op": "button", "lang": "tr", "text": "GÖREVİ BIRAK / BEKLE",
                    "selection": {"people": [random.choice(self.people)["id"]]}}
        return {"op": "map", "lang": "tr", "point": [20.0, 20.0], "button": 1, "placement": "",
                "target": {}, "selection": {}}

    async def run(self, websockets, until):
        try:
            async with websockets.connect(f"ws://127.0.0.1:{self.port}", max_size=None,
                                          ping_interval=None, compression=None,
                                          open_timeout=30) as ws:
                await ws.send(json.dumps({"type": "hello", "version": VERSION,
                                          "ticket": self.ticket}))
                player = asyncio.create_task(self.play(ws, until))
                try:
                    await asyncio.wait_for(self.read(ws), timeout=max(0.1, until - time.time()))
                except asyncio.TimeoutError:
                    pass
                player.cancel()
        except Exception as e:  # a room that ended or refused: reported, never hidden
            self.errors.append(f"{type(e).__name__}: {e}")

    async def read(self, ws):
        started = False
        async for text in ws:
            now = time.time()
            measuring = self.window[0] <= now < self.window[1]
            if measuring:
                self.bytes += len(text.encode() if isinstance(text, str) else text)
            msg = json.loads(text)
            kind = msg.get("type")
            if kind == "state":
                if measuring:
                    self.states += 1
                if "full" in msg:
                    self.keyframes += 1
                    self.learn(msg["full"])
                await ws.send('{"type":"ack","sequence":%d}' % msg.get("sequence", -1))
            elif kind == "command_result":
                at = self.sent_at.pop(msg.get("sequence"), None)
                if at is not None and measuring:
                    self.results += 1
                    self.results_ok += bool(msg.get("ok"))
                    self.latencies.append((now - at) * 1000.0)
            elif kind == "lobby" and self.creator and not started:
                if len(msg.get("members", [])) >= self.humans:
                    await ws.send('{"type":"start"}')
                    started = True

    async def play(self, ws, until):
        """A player's hand: a command every ~2 s, a view now and then."""
        next_view = time.time() + random.uniform(10.0, 30.0)
        await asyncio.sleep(random.uniform(2.0, 4.0))
        while time.time() < until:
            now = time.time()
            if self.planet is not None:
                self.sequence += 1
                cmd = self.command()
                cmd["planet"] = self.planet
                self.sent_at[self.sequence] = now
                self.commands += 1
                await ws.send(json.dumps({"type": "command", "sequence": self.sequence,
                                          "command": cmd}))
            if self.home is not None and now >= next_view:
                next_view = now + random.uniform(15.0, 30.0)
                await ws.send(json.dumps({"type": "view", "planet": self.home}))
            await asyncio.sleep(random.uniform(1.5, 2.5))

    def report(self):
        return {"bytes": self.bytes, "states": self.states, "keyframes": self.keyframes,
                "commands": self.commands, "results": self.results, "ok": self.results_ok,
                "latencies": self.latencies, "errors": self.errors}


async def drive(spec):
    import websockets
    window = (spec["start"], spec["end"])
    players = []
    for room in spec["rooms"]:
        for i, ticket in enumerate(room["tickets"]):
            players.append(Player(room["port"], ticket, i == 0, len(room["tickets"]), window))
    # Later seats join a moment after the creator, so the creator sees them in the lobby.
    tasks = [asyncio.create_task(p.run(websockets, spec["end"])) for p in players]
    await asyncio.gather(*tasks)
    return [dict(p.report(), port=p.port) for p in players]


def client_main(args):
    with open(args.spec) as f:
        spec = json.load(f)
    result = asyncio.run(drive(spec))
    write_json(args.out, result)


# ---------------------------------------------------------------- load


def load_main(args):
    raise_session(args.nice)
    binary = os.path.abspath(args.room)
    humans = max(1, min(SEATS, args.humans))
    ports = f"{args.port}-{args.port + args.rooms - 1}"
    folder = tempfile.mkdtemp(prefix="room-load-")
    print(f"load: {args.rooms} rooms, {humans} humans + {SEATS - humans} bots each, "
          f"cores {args.cores or 'any'}, folder {folder}", flush=True)
    rooms = []
    developed = None
    if args.developed:
        # One developed match for every room, which each restores as after a restart.
        tool = args.developed_tool or os.path.join(os.path.dirname(binary), "bench",
                                                   "vortana-developed-checkpoint")
        developed = os.path.join(folder, "developed.json")
        subprocess.run([tool, "--humans", str(humans), "--out", developed], check=True,
                       stdout=subprocess.DEVNULL)
    t0 = time.time()
    for i in range(args.rooms):
        if available_mib() < args.memory_floor + args.memory_headroom:
            # Started rooms still grow as their players join: stop while there is room for that.
            print(f"load: only {i} rooms started: available memory under "
                  f"{args.memory_floor + args.memory_headroom:.0f} MiB", flush=True)
            break
        if i and i % 8 == 0:
            for r in rooms[-8:]:
                wait_ready(r["folder"], r["proc"])
        if developed:
            # The checkpoint's seats are accounts 1 to humans in every room.
            accounts = [(1 + k, f"Oyuncu {1 + k}") for k in range(humans)]
        else:
            accounts = [(1000 * (i + 1) + k, f"yük{i}-{k}") for k in range(humans)]
        tickets = [new_ticket() for _ in accounts]
        config = room_config(os.path.join(folder, f"room{i}"), args.port + i, i, accounts,
                             {h: a for (_, h), (a, _) in zip(tickets, accounts)})
        rf = os.path.join(folder, f"room{i}")
        if developed:
            os.makedirs(rf, exist_ok=True)
            shutil.copyfile(developed, config["checkpoint"])
        proc = start_room(binary, rf, config, args.cores, ports, args.nice)
        rooms.append({"folder": rf, "proc": proc, "port": args.port + i,
                      "tickets": [t for t, _ in tickets]})
    for r in rooms:
        wait_ready(r["folder"], r["proc"])
    print(f"load: {len(rooms)} rooms ready in {time.time() - t0:.1f} s", flush=True)

    start = time.time() + args.warmup
    end = start + args.seconds
    workers = []
    per = -(-len(rooms) // args.clients)
    for w in range(args.clients):
        part = rooms[w * per:(w + 1) * per]
        if not part:
            continue
        spec_path = os.path.join(folder, f"clients{w}.json")
        write_json(spec_path, {"start": start, "end": end,
                               "rooms": [{"port": r["port"], "tickets": r["tickets"]} for r in part]})
        out = os.path.join(folder, f"clients{w}.out.json")
        cmd = [sys.executable, os.path.abspath(__file__), "client", "--spec", spec_path, "--out", out]
        if args.client_cores:
            cmd = ["taskset", "-c", args.client_cores] + cmd
        if args.nice:
            cmd = ["nice", "-n", str(args.nice)] + cmd
        p = subprocess.Popen(cmd)
        children.append(p)
        workers.append((p, out))

    sleep_watching(start, args.memory_floor)
    offsets, cpu0 = {}, {}
    for r in rooms:
        offsets[r["port"]] = os.path.getsize(os.path.join(r["folder"], "room.log"))
        cpu0[r["port"]] = (cpu_seconds(r["proc"].pid), run_wait_seconds(r["proc"].pid))
    load0 = os.getloadavg()
    profile = None
    if args.perf:
        # One room's profile from the middle of the measurement.
        sleep_watching(time.time() + max(0.0, (end - start - args.perf) / 2), args.memory_floor)
        data = os.path.join(folder, "perf.data")
        profile = subprocess.Popen(["perf", "record", "-F", "999", "-g", "-q", "-o", data, "-p",
                                    str(rooms[0]["proc"].pid), "--", "sleep", str(args.perf)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.append(profile)
    sleep_watching(end, args.memory_floor)
    measured = time.time() - start
    rows = []
    for r in rooms:
        pid = r["proc"].pid
        if r["proc"].poll() is not None:
            rows.append({"port": r["port"], "dead": r["proc"].returncode})
            continue
        rows.append({"port": r["port"], "cpu": (cpu_seconds(pid) - cpu0[r["port"]][0]) / measured,
                     "wait": (run_wait_seconds(pid) - cpu0[r["port"]][1]) / measured,
                     "rss": rss_mib(pid), "fds": open_fds(pid),
                     "frames": frame_lines(r["folder"], offsets[r["port"]])})
    load1 = os.getloadavg()
    for p, _ in workers:
        p.wait(timeout=60)
    players = []
    for _, out in workers:
        if os.path.exists(out):
            with open(out) as f:
                players += json.load(f)
    if profile:
        profile.wait(timeout=60)
    end_children()
    summarize_load(args, humans, measured, rows, players, load0, load1)
    if profile:
        data = os.path.join(folder, "perf.data")
        for title, extra in (("self time", ["--no-children", "--percent-limit", "1.5"]),
                             ("with callees", ["--children", "--percent-limit", "4"])):
            report = subprocess.run(["perf", "report", "-i", data, "--stdio", "-g", "none",
                                     "--sort", "symbol"] + extra, capture_output=True, text=True)
            print(f"profile of one room ({args.perf:.0f} s, {title}):")
            for line in report.stdout.splitlines():
                if line.strip() and not line.startswith("#"):
                    print("  " + " ".join(line.split())[:160])
    if not args.keep:
        subprocess.run(["rm", "-rf", folder], check=False)
    dead = [r for r in rows if "dead" in r]
    silent = [p for p in players if p["errors"] or p["states"] == 0]
    return 1 if dead or silent or len(players) != humans * len(rows) else 0


def summarize_load(args, humans, measured, rows, players, load0, load1):
    alive = [r for r in rows if "dead" not in r]
    p50s, p99s, maxes, fp99, cpu50, cpu99 = [], [], [], [], [], []
    rates_steps, cpu_step = [], []
    for r in alive:
        # The windows' p50 median and their p99 mean (their max beside it).
        f = [w for w in r["frames"] if w.get("ticks", 0) > 0]
        if not f:
            continue
        p50s.append(statistics.median(w["tick_p50"] for w in f))
        p99s.append(statistics.mean(w["tick_p99"] for w in f))
        maxes.append(max(w["tick_p99"] for w in f))
        fp99.append(statistics.mean(w["frame_p99"] for w in f))
        cpu50.append(statistics.median(w["tick_cpu_p50"] for w in f))
        cpu99.append(statistics.mean(w["tick_cpu_p99"] for w in f))
        # Match steps a second (20 while the room keeps up) and the room's CPU per step.
        per_s = sum(w.get("steps", w["ticks"]) for w in r["frames"]) / (
            FRAME_LOG_SECONDS * len(r["frames"]))
        rates_steps.append(per_s)
        if per_s > 0:
            cpu_step.append(r["cpu"] * 1000.0 / per_s)
    cpu = [r["cpu"] * 100 for r in alive]
    rss = [r["rss"] for r in alive]
    rates = [p["bytes"] / measured for p in players]
    lat = [x for p in players for x in p["latencies"]]
    errors = [e for p in players for e in p["errors"]]
    commands = sum(p["results"] for p in players)
    ok = sum(p["ok"] for p in players)
    states = sum(p["states"] for p in players)

    def dist(name, values, unit):
        if not values:
            print(f"  {name}: none")
            return
        print(f"  {name}: median {statistics.median(values):.2f} {unit}, p90 {pct(values, 90):.2f}, "
              f"max {max(values):.2f} (over {len(values)})")

    print(f"load: {len(alive)}/{len(rows)} rooms alive, {len(players)} players, "
          f"{measured:.0f} s measured; load average {load0[0]:.1f} -> {load1[0]:.1f} "
          f"on {os.cpu_count()} cores")
    print("per room (across rooms):")
    dist("tick p50", p50s, "ms")
    dist("tick p99 (mean of 5 s windows)", p99s, "ms")
    dist("tick p99 (worst 5 s window)", maxes, "ms")
    dist("frame p99", fp99, "ms")
    dist("tick CPU time p50", cpu50, "ms")
    dist("tick CPU time p99 (mean of windows)", cpu99, "ms")
    dist("match steps a second", rates_steps, "")
    dist("room CPU per match step (all its work)", cpu_step, "ms")
    dist("CPU", cpu, "% of a core")
    dist("waiting for a core", [r["wait"] * 1000 for r in alive], "ms per s")
    dist("RSS", rss, "MiB")
    print(f"  rooms with tick p99 above 25 ms: {sum(1 for v in p99s if v > 25)}")
    print("per player:")
    dist("received", [r / 1024 for r in rates], "KiB/s")
    print(f"  states {states / max(1, len(players)) / measured:.1f}/s, commands {commands} "
          f"answered ({ok} ok), answer latency p50 {pct(lat, 50):.1f} ms p99 {pct(lat, 99):.1f} ms")
    print(f"  client errors: {len(errors)}" + (f" (first: {errors[0]})" if errors else ""))
    if args.json:
        write_json(args.json, {"rooms": rows, "players": [dict(p, latencies=[]) for p in players]})


# ---------------------------------------------------------------- soak


async def soak_run(args, config_path, config, proc, accounts):
    import websockets
    lock = asyncio.Lock()
    done = {"n": 0}
    answers = {"n": 0, "ok": 0}
    waits, failures, samples = [], [], []
    stop = asyncio.Event()
    t0 = time.time()
    # Each account's stay between reconnections; the last --churn accounts come and go fast.
    slow = tuple(float(x) for x in args.stay.split(","))
    stays = {a: (FAST_STAY if k >= len(accounts) - args.churn else slow)
             for k, (a, _) in enumerate(accounts)}
    csv = open(args.csv, "w", encoding="utf-8") if args.csv else None
    if csv:
        csv.write("seconds,rss_mib,fds,reconnections,cpu_seconds,anon_mib\n")

    async def fresh_ticket(account):
        # The service writes a new permit; used ones are taken out, as a service would.
        async with lock:
            text, digest = new_ticket()
            config["tickets"] = {h: p for h, p in config["tickets"].items() if p["id"] != account}
            config["tickets"][digest] = {"id": account, "name": dict(accounts)[account],
                                         "expires": time.time() + args.ticket_seconds}
            write_json(config_path, config)
            return text

    async def session(account, ticket, hand):
        async with websockets.connect(f"ws://127.0.0.1:{args.port}", max_size=None,
                                      ping_interval=None, compression=None,
                                      close_timeout=2) as ws:
            await ws.send(json.dumps({"type": "hello", "version": VERSION, "ticket": ticket}))
            welcomed = None
            stay = random.uniform(*stays[account])
            leave = None
            next_command = time.time() + random.uniform(1.5, 2.5)
            while True:
                text = await asyncio.wait_for(ws.recv(), timeout=10)
                msg = json.loads(text)
                kind = msg.get("type")
                now = time.time()
                if kind == "welcome":
                    welcomed = now
                    hand.sequence = max(hand.sequence, int(msg.get("sequence", 0) or 0))
                elif kind == "command_result":
                    answers["n"] += 1
                    answers["ok"] += bool(msg.get("ok"))
                elif kind == "state":
                    await ws.send(json.dumps({"type": "ack", "sequence": msg.get("sequence", -1)}))
                    if "full" in msg:
                        hand.learn(msg["full"])
                    if "full" in msg and leave is None:
                        waits.append((now - welcomed) * 1000.0)
                        leave = now + stay
                    elif leave is None:
                        failures.append(f"account {account}: a delta before any keyframe")
                        leave = now + stay
                # A player who stays plays: a command every ~2 s, as in the load.
                if leave is not None and now >= next_command and hand.planet is not None:
                    next_command = now + random.uniform(1.5, 2.5)
                    hand.sequence += 1
                    cmd = hand.command()
                    cmd["planet"] = hand.planet
                    await ws.send(json.dumps({"type": "command", "sequence": hand.sequence,
                                              "command": cmd}))
                if leave is not None and now >= leave:
                    # Half leave with a close, half drop the link as a lost connection does.
                    if random.random() < 0.5:
                        ws.transport.abort()
                    return None

    def more():
        if stop.is_set() or (args.seconds and time.time() - t0 >= args.seconds):
            return False
        return not args.reconnects or done["n"] < args.reconnects

    async def player(account):
        hand = Player(args.port, "", False, 0, (0, 0))
        while more():
            ticket = await fresh_ticket(account)
            try:
                await session(account, ticket, hand)
            except Exception as e:
                failures.append(f"account {account}: {type(e).__name__}: {e}")
            done["n"] += 1

    async def sampler():
        while not stop.is_set():
            samples.append((time.time() - t0, rss_mib(proc.pid), open_fds(proc.pid), done["n"],
                            cpu_seconds(proc.pid), anon_mib(proc.pid)))
            if csv:
                csv.write("%.1f,%.2f,%d,%d,%.2f,%.2f\n" % samples[-1])
                csv.flush()
            try:
                await asyncio.wait_for(stop.wait(), timeout=args.sample)
            except asyncio.TimeoutError:
                pass

    # Everyone joins the lobby, the creator starts, then the reconnections begin.
    lobby = []
    for account, _ in accounts:
        ticket = await fresh_ticket(account)
        ws = await websockets.connect(f"ws://127.0.0.1:{args.port}", max_size=None,
                                      ping_interval=None, compression=None)
        await ws.send(json.dumps({"type": "hello", "version": VERSION, "ticket": ticket}))
        lobby.append(ws)
    await asyncio.sleep(0.5)
    await lobby[0].send('{"type":"start"}')
    await asyncio.sleep(0.5)
    for ws in lobby:
        await ws.close()
    sampling = asyncio.create_task(sampler())
    await asyncio.gather(*(player(a) for a, _ in accounts))
    # A few more samples after the last reconnection, to show the room settles.
    await asyncio.sleep(args.sample * 3)
    stop.set()
    await sampling
    if csv:
        csv.close()
    return waits, failures, samples, answers


def soak_main(args):
    if not args.reconnects and not args.seconds:
        sys.exit("soak: give --reconnects or --seconds (or both); it must end")
    raise_session(args.nice)
    binary = os.path.abspath(args.room)
    folder = tempfile.mkdtemp(prefix="room-soak-")
    accounts = [(7000 + k, f"yeniden{k}") for k in range(args.players)]
    config = room_config(folder, args.port, 0, accounts, {})
    config["bots"] = 0
    proc = start_room(binary, folder, config, args.cores, f"{args.port}-{args.port}", args.nice)
    config_path = os.path.join(folder, "config.json")
    try:
        wait_ready(folder, proc)
        waits, failures, samples, answers = asyncio.run(soak_run(args, config_path, config, proc, accounts))
        alive = proc.poll() is None
    finally:
        end_children()
    publication = 100.0
    late = [w for w in waits if w > 2 * publication + args.slack]
    print(f"soak: {len(waits)} reconnections with a keyframe, {len(failures)} failures, "
          f"room {'alive' if alive else 'ended'}; {answers['n']} commands answered "
          f"({answers['ok']} ok)")
    if waits:
        print(f"  welcome -> keyframe: p50 {pct(waits, 50):.1f} ms, p90 {pct(waits, 90):.1f}, "
              f"p99 {pct(waits, 99):.1f}, max {max(waits):.1f}; "
              f"{len(late)} over {2 * publication + args.slack:.0f} ms")
    for f in failures[:5]:
        print("  FAIL", f)
    print("  t (s)   RSS (MiB)  anon (MiB)  fds  reconnections")
    shown = samples if len(samples) <= 40 else samples[::max(1, len(samples) // 30)] + samples[-1:]
    for t, rss, fds, n, _, anon in shown:
        print(f"  {t:6.1f}  {rss:9.1f}  {anon:10.1f}  {fds:3d}  {n}")
    if len(samples) >= 2:
        # Growth after the first minute, when the room has settled into the match.
        settled = [x for x in samples if x[0] >= 60.0] or samples
        (ta, ra, fa, na, _, aa), (tb, rb, fb, nb, _, ab) = settled[0], settled[-1]
        if tb > ta:
            print(f"  growth: {(rb - ra) / (tb - ta) * 3600:+.2f} MiB/h "
                  f"(anon {(ab - aa) / (tb - ta) * 3600:+.2f}), "
                  f"{(fb - fa) / (tb - ta) * 3600:+.1f} fds/h, "
                  f"{(ab - aa) * 2**20 / max(1, nb - na):+.0f} anon bytes per reconnection")
    if not args.keep:
        subprocess.run(["rm", "-rf", folder], check=False)
    short = not args.seconds and len(waits) < args.reconnects
    return 1 if failures or late or not alive or short else 0


# ---------------------------------------------------------------- entry


def main():
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    load = sub.add_parser("load")
    load.add_argument("--room", required=True)
    load.add_argument("--rooms", type=int, default=160)
    load.add_argument("--humans", type=int, default=5)
    load.add_argument("--warmup", type=float, default=20.0)
    load.add_argument("--seconds", type=float, default=120.0)
    load.add_argument("--cores", default="0-7", help="taskset list for the rooms; '' for any")
    load.add_argument("--client-cores", default="", help="taskset list for the clients")
    load.add_argument("--clients", type=int, default=4, help="client processes")
    load.add_argument("--port", type=int, default=29100)
    load.add_argument("--nice", type=int, default=0, help="the rooms' and clients' nice value")
    load.add_argument("--perf", type=float, default=0.0, help="seconds of perf on one room")
    load.add_argument("--developed", action="store_true",
                      help="start every room from a developed match's checkpoint")
    load.add_argument("--developed-tool", default="",
                      help="vortana-developed-checkpoint (default: beside --room, in bench/)")
    load.add_argument("--memory-floor", type=float, default=2048.0,
                      help="MiB of available memory under which the run ends")
    load.add_argument("--memory-headroom", type=float, default=2048.0,
                      help="MiB over the floor needed to start another room")
    load.add_argument("--json", default="")
    load.add_argument("--keep", action="store_true")
    soak = sub.add_parser("soak")
    soak.add_argument("--room", required=True)
    soak.add_argument("--reconnects", type=int, default=1000, help="0 for no limit")
    soak.add_argument("--seconds", type=float, default=0.0, help="end after this long too")
    soak.add_argument("--stay", default="%g,%g" % FAST_STAY,
                      help="min,max seconds a player stays before reconnecting")
    soak.add_argument("--churn", type=int, default=0,
                      help="accounts that reconnect fast whatever --stay says")
    soak.add_argument("--csv", default="", help="write the samples here")
    soak.add_argument("--ticket-seconds", type=float, default=120.0,
                      help="a ticket's life, as the room service issues them")
    soak.add_argument("--players", type=int, default=5)
    soak.add_argument("--sample", type=float, default=3.0)
    soak.add_argument("--slack", type=float, default=50.0, help="ms over two publications")
    soak.add_argument("--cores", default="")
    soak.add_argument("--nice", type=int, default=0, help="the room's nice value")
    soak.add_argument("--port", type=int, default=29090)
    soak.add_argument("--keep", action="store_true")
    client = sub.add_parser("client")
    client.add_argument("--spec", required=True)
    client.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        if args.mode == "client":
            client_main(args)
            return 0
        if args.mode == "load":
            return load_main(args)
        return soak_main(args)
    finally:
        end_children()


if __name__ == "__main__":
    sys.exit(main())
