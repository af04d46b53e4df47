#!/usr/bin/env python3
"""One whole update against the local stack over real HTTPS: scripts/services starts nginx and
vortana-services on free ports; a generated package and its manifest are published in the
stack's update folder; the game's updater (update_flow_client, through the libcurl transports
with the stack's CA) checks, downloads and verifies it; a manifest with a wrong digest ends as
"integrity"; the stack stops leaving no process behind.

Usage: update_flow_test.py SCRIPTS_SERVICES VORTANA_SERVICES UPDATE_FLOW_CLIENT
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stack_test import Stack, our_processes  # noqa: E402


def main(script, binary, client):
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print("FAIL:", what)

    data = tempfile.mkdtemp(prefix="vortana-update-")
    player = tempfile.mkdtemp(prefix="vortana-player-")
    stack = Stack(script, binary, data)
    try:
        started = stack.run("start")
        check(started.returncode == 0, f"the stack starts: {started.stdout} {started.stderr}")
        ca = os.path.join(data, "tls", "ca.pem")
        package = bytes((i * 7 + i // 251) % 256 for i in range(300_000))
        updates = os.path.join(data, "updates")
        os.makedirs(updates, exist_ok=True)
        with open(os.path.join(updates, "VORTANA-Android.apk"), "wb") as f:
            f.write(package)

        def publish(digest):
            manifest = {"game": "vortana", "android": {
                "available": True, "version_code": 58, "bytes": len(package),
                "package": "org.vortana.game",
                "apk_url": stack.host + "/vortana/VORTANA-Android.apk",
                "version_name": "0.22.0", "sha256": digest}}
            with open(os.path.join(updates, "version.json"), "w") as f:
                json.dump(manifest, f)

        def update(expected):
            done = subprocess.run([client, stack.host, ca, player, "58", expected],
                                  capture_output=True, text=True, timeout=120)
            print(done.stdout, done.stderr)
            return done.returncode == 0

        digest = hashlib.sha256(package).hexdigest()
        publish(digest.upper())
        check(update("verified"), "the published package downloads and verifies")
        publish(hashlib.sha256(b"another file").hexdigest())
        check(update("integrity"), "a wrong digest ends as integrity, leaving no file")
    finally:
        stopped = stack.run("stop")
        check(stopped.returncode == 0, "the stack stops")
        left = our_processes(data)
        check(not left, f"no process is left: {left}")
        for pid, _ in left:
            os.kill(pid, 9)
        shutil.rmtree(data, ignore_errors=True)
        shutil.rmtree(player, ignore_errors=True)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
