#!/usr/bin/env python3
"""kill -9 of vortana-services while accounts are being made loses no account it answered as
made, and leaves a database that passes SQLite's integrity check and serves again.

Usage: crash_test.py PATH_TO_VORTANA_SERVICES
"""
import http.client
import json
import os
import random
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

WRITERS = 4
ROUNDS = 3


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(binary, data):
    port = free_port()
    proc = subprocess.Popen([binary, "--data", data, "--port", str(port), "--hash-cost", "test",
                             "--quiet", "--register-per-hour", "1000000"], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if "VORTANA SERVICES READY" not in line:
        proc.kill()
        raise SystemExit(f"services did not start: {line!r}")
    return proc, port


def call(port, action, body):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        conn.request("POST", f"/api/index.php?action={action}", json.dumps(body),
                     {"Content-Type": "application/json"})
        reply = conn.getresponse()
        return reply.status, json.loads(reply.read() or b"{}")
    finally:
        conn.close()


def main(binary):
    failures = []
    with tempfile.TemporaryDirectory(prefix="vortana-crash-") as data:
        acknowledged = []
        lock = threading.Lock()
        for round_no in range(ROUNDS):
            proc, port = start(binary, data)
            stop = threading.Event()

            def writer(w):
                i = 0
                while not stop.is_set():
                    name = f"crash-{round_no}-{w}-{i}"
                    i += 1
                    try:
                        status, reply = call(port, "register",
                                             {"username": name, "password": "long enough"})
                    except (OSError, http.client.HTTPException, ValueError):
                        return
                    if status == 201 and reply.get("ok") is True:
                        with lock:
                            acknowledged.append(name)

            threads = [threading.Thread(target=writer, args=(w,)) for w in range(WRITERS)]
            for t in threads:
                t.start()
            time.sleep(random.uniform(0.3, 0.8))
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait()
            stop.set()
            for t in threads:
                t.join()
            proc.stdout.close()

            db = sqlite3.connect(os.path.join(data, "services.sqlite3"))
            check = db.execute("PRAGMA integrity_check").fetchone()[0]
            stored = {row[0] for row in db.execute("SELECT username FROM accounts")}
            db.close()
            if check != "ok":
                failures.append(f"round {round_no}: integrity_check says {check}")
            lost = [n for n in acknowledged if n not in stored]
            if lost:
                failures.append(f"round {round_no}: {len(lost)} answered accounts lost, e.g. {lost[:3]}")
            print(f"round {round_no}: {len(acknowledged)} accounts answered, {len(stored)} stored")

        if not acknowledged:
            failures.append("no account was ever made")
        else:
            # The database still serves: the last answered account logs in.
            proc, port = start(binary, data)
            status, reply = call(port, "login", {"username": acknowledged[-1],
                                                 "password": "long enough"})
            if status != 200 or len(reply.get("token", "")) != 64:
                failures.append(f"login after the crashes gave {status} {reply}")
            proc.send_signal(signal.SIGTERM)
            if proc.wait(timeout=10) != 0:
                failures.append(f"services exited with {proc.returncode} on SIGTERM")
            proc.stdout.close()

    for f in failures:
        print("FAIL:", f)
    print("0 passed, 1 failed" if failures else "1 passed, 0 failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
