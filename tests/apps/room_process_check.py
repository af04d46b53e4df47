"""The room program at its edges: every bad start ends with code 2 and no ready line, and the
program links no display library (it must start on a machine without one)."""
import json
import os
import subprocess
import sys
import tempfile

ROOM = sys.argv[1]
READY = "VORTANA ROOM READY"
# Libraries of a window or a GPU: none may be among the room's dynamic dependencies.
DISPLAY_LIBRARIES = ("libSDL", "libGL", "libEGL", "libepoxy", "libX11", "libwayland", "libgbm")


def run(args, ports=None):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    env.pop("VORTANA_ROOM_PORTS", None)
    if ports is not None:
        env["VORTANA_ROOM_PORTS"] = ports
    done = subprocess.run([ROOM] + args, capture_output=True, text=True, timeout=60, env=env)
    return done.returncode, done.stdout


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        def config(text):
            path = os.path.join(folder, "room.json")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        cases = [
            ("no --config", lambda: []),
            ("--config without a path", lambda: ["--config"]),
            ("a missing file", lambda: ["--config", os.path.join(folder, "absent.json")]),
            ("a JSON array", lambda: ["--config", config("[1, 2]")]),
            ("an empty object", lambda: ["--config", config("{}")]),
            ("port 28505", lambda: ["--config", config(json.dumps({"port": 28505}))]),
        ]
        good = json.dumps({"port": 28501, "id": "x"})
        cases += [
            ("a port outside the operator's range", lambda: ["--config", config(good)], "28601-28604"),
            ("an unreadable port range", lambda: ["--config", config(good)], "28501-"),
        ]
        for what, args, *ports in cases:
            code, out = run(args(), *ports)
            if code != 2 or READY in out:
                failures.append(f"{what}: exit {code}, output {out!r}")

    ldd = subprocess.run(["ldd", ROOM], capture_output=True, text=True, check=True).stdout
    for line in ldd.splitlines():
        if any(name in line for name in DISPLAY_LIBRARIES):
            failures.append("links a display library: " + line.strip())

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
