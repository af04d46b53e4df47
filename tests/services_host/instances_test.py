#!/usr/bin/env python3
"""Two vortana-services processes on one PostgreSQL store: callers racing on both for one name,
one creator's room and the last seat of a lobby get one decision each, and a session made on one
instance is good on the other. The server is Debian's, made in a temporary folder, reachable only
by a Unix socket there, and run as `nobody` when this runs as root. Exit 77 (skipped) when no
PostgreSQL server is installed.

Usage: instances_test.py PATH_TO_VORTANA_SERVICES PATH_TO_FAKE_ROOM
"""
import glob
import http.client
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
SECRET = "s3cr3t-never-logged"


def free_port_run(count):
    # Below the system's ephemeral range, where another test's outgoing connection could take
    # one of them meanwhile.
    slots = 10000 // count
    for i in range(slots):
        base = 10000 + ((os.getpid() + i) % slots) * count
        ok = True
        for p in range(base, base + count):
            with socket.socket() as s:
                try:
                    s.bind(("127.0.0.1", p))
                except OSError:
                    ok = False
                    break
        if ok:
            return base
    raise SystemExit("no free ports")


class Postgres:
    def __init__(self, bin_dir):
        self.dir = tempfile.mkdtemp(prefix="vortana-pg-")
        self.prefix = []
        if os.geteuid() == 0:
            # The server refuses to run as root.
            nobody = pwd.getpwnam("nobody")
            os.chown(self.dir, nobody.pw_uid, nobody.pw_gid)
            self.prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                           "--clear-groups", "--pdeathsig=TERM", "--"]
        data = os.path.join(self.dir, "data")
        subprocess.run(self.prefix + [os.path.join(bin_dir, "initdb"), "-D", data, "-U", "vortana",
                                      "-A", "trust", "--no-sync", "-E", "UTF8", "--locale=C"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.log = open(os.path.join(self.dir, "server.log"), "w")
        self.proc = subprocess.Popen(
            self.prefix + [os.path.join(bin_dir, "postgres"), "-D", data, "-k", self.dir, "-p",
                           "5432", "-F", "-c", "listen_addresses="],
            stdout=self.log, stderr=self.log)
        socket_path = os.path.join(self.dir, ".s.PGSQL.5432")
        deadline = time.monotonic() + 30
        while not os.path.exists(socket_path) or not self.ready():
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("the PostgreSQL server did not start")
            time.sleep(0.05)

    def ready(self):
        probe = shutil.which("pg_isready") or ""
        if not probe:
            return True
        return subprocess.run([probe, "-q", "-h", self.dir, "-p", "5432"]).returncode == 0

    def address(self):
        return f"postgresql:///postgres?host={self.dir}&port=5432&user=vortana&password={SECRET}"

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Instance:
    def __init__(self, binary, fake_room, data, store, ports):
        self.data = data
        self.err = open(os.path.join(data + ".err"), "w")
        self.proc = subprocess.Popen(
            [binary, "--data", data, "--port", "0", "--hash-cost", "test", "--quiet",
             "--register-per-hour", "1000000", "--room-bin", fake_room, "--room-ports", ports],
            stdout=subprocess.PIPE, stderr=self.err, text=True,
            env=dict(os.environ, VORTANA_STORE=store))
        line = self.proc.stdout.readline()
        if "VORTANA SERVICES READY" not in line:
            self.proc.kill()
            raise SystemExit(f"services did not start: {line!r}")
        self.port = int(line.strip().rsplit(":", 1)[1])
        # The rest of its output is read so the program never blocks on a full pipe.
        self.out = []
        threading.Thread(target=lambda: self.out.extend(self.proc.stdout), daemon=True).start()

    def call(self, path, body, token=None, method="POST"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        headers = {"Content-Type": "application/json", "X-VG-Client": "vortana"}
        if token:
            headers["X-VG-Session"] = token
            body = dict(body, version="0.21.0")
        try:
            conn.request(method, path, json.dumps(body) if method == "POST" else None, headers)
            reply = conn.getresponse()
            return reply.status, json.loads(reply.read() or b"{}")
        finally:
            conn.close()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.err.close()
        with open(self.data + ".err") as f:
            return f.read() + "".join(self.out)


def at_once(calls):
    """Runs every call at the same moment; their (status, error) in order."""
    out = [None] * len(calls)
    gate = threading.Barrier(len(calls))

    def run(i):
        gate.wait()
        status, body = calls[i]()
        out[i] = (status, body.get("error", ""), body)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(calls))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return out


def tally(replies):
    counts = {}
    for status, error, _ in replies:
        counts[(status, error)] = counts.get((status, error), 0) + 1
    return counts


def main(binary, fake_room):
    bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/postgres"),
                  key=lambda p: int(p.split("/")[4]) if p.split("/")[4].isdigit() else 0)
    if not bins:
        print("skipped: no PostgreSQL server in /usr/lib/postgresql/*/bin (scripts/setup installs it)")
        return SKIP
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append(f"{what}: got {got}, want {want}")

    server = Postgres(os.path.dirname(bins[-1]))
    work = tempfile.mkdtemp(prefix="vortana-instances-")
    instances = []
    logs = ""
    try:
        base = free_port_run(8)
        for i in range(2):
            instances.append(Instance(binary, fake_room, os.path.join(work, f"data{i}"),
                                      server.address(), f"{base + 4 * i}-{base + 4 * i + 3}"))
        a, b = instances

        names = at_once([lambda i=i: instances[i % 2].call(
            "/api/index.php?action=register", {"username": "Fatma", "password": "correct horse"})
            for i in range(8)])
        expect("one name, eight callers", tally(names), {(201, ""): 1, (409, "username_taken"): 7})

        tokens = {}
        for n, name in enumerate(["Ayla", "Bora", "Cem", "Deniz", "Eda"]):
            made = instances[n % 2].call("/api/index.php?action=register",
                                         {"username": name, "password": "correct horse"})
            expect(f"register {name}", made[0], 201)
            status, body = instances[(n + 1) % 2].call(
                "/api/index.php?action=login", {"username": name, "password": "correct horse"})
            expect(f"login {name} on the other instance", status, 200)
            tokens[name] = body.get("token", "")
        status, body = b.call("/api/index.php?action=me", {}, tokens["Bora"], method="GET")
        expect("a session is good on every instance", (status, body.get("user", {}).get("username")),
               (200, "Bora"))

        rooms = at_once([lambda i=i: instances[i].call(
            "/vortana/service/create", {"slots": 2, "bots": 1, "cooperative": False},
            tokens["Ayla"]) for i in range(2)])
        expect("one creator on both instances", tally(rooms),
               {(200, ""): 1, (409, "existing_room"): 1})
        codes = [body.get("code") for status, _, body in rooms if status == 200]
        if codes:
            joiners = ["Bora", "Cem", "Deniz", "Eda"]
            joins = at_once([lambda i=i: instances[i % 2].call(
                "/vortana/service/join", {"code": codes[0]}, tokens[joiners[i]])
                for i in range(4)])
            expect("the last seat, four callers", tally(joins),
                   {(200, ""): 1, (409, "room_full"): 3})
    finally:
        for instance in instances:
            logs += instance.stop()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    if SECRET in logs:
        failures.append("the store's password was written out")
    if "store postgresql:///postgres?host=" not in logs:
        failures.append("the instances did not name their store: " + logs[-500:])
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok: two instances on one PostgreSQL store decided every race once")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
