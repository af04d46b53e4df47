"""The room program in an Agones GameServer, against a fake SDK sidecar (the REST gateway's
paths and shapes): Ready before the allocation, the room from the allocation's annotation and
the shared rooms folder, listening on every address, Health every two seconds, Shutdown when
the room ends; and no call at all when the SDK's port is not in the environment."""
import http.server
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOM = sys.argv[1]
CODE = "K7M2QX"


class Sidecar(http.server.ThreadingHTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.calls = []
        self.allocated = False
        self.lock = threading.Lock()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def record(self, method, path, body):
        with self.lock:
            self.calls.append((method, path, body))

    def paths(self):
        with self.lock:
            return [c[1] for c in self.calls]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, value):
        body = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        size = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(size).decode()
        self.server.record("POST", self.path, body)
        if self.headers.get("Content-Type") != "application/json" or body != "{}":
            self.send_error(400)
            return
        self.reply({})

    def do_GET(self):
        self.server.record("GET", self.path, "")
        # Allocated only once the room has said it is ready.
        allocated = "/ready" in self.server.paths()
        meta = {"name": "vortana-room-x7k2p"}
        if allocated:
            meta["annotations"] = {"vortana.org/room": CODE}
        self.reply({"object_meta": meta,
                    "status": {"state": "Allocated" if allocated else "Ready"}})


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def start(args, port, sdk_port=None):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", VORTANA_ROOM_PORTS=f"{port}-{port}")
    env.pop("AGONES_SDK_HTTP_PORT", None)
    if sdk_port is not None:
        env["AGONES_SDK_HTTP_PORT"] = str(sdk_port)
    return subprocess.Popen([ROOM] + args, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)


def write_config(rooms, port):
    folder = os.path.join(rooms, CODE)
    os.makedirs(folder, exist_ok=True)
    config = {"port": port, "id": "r1", "slots": 2, "bots": 0, "creator": 1,
              "checkpoint": os.path.join(folder, "checkpoint.json"),
              "status": os.path.join(folder, "status.json"),
              "result": os.path.join(folder, "result.json"), "tickets": {}, "approved": {}}
    with open(os.path.join(folder, "room.json"), "w", encoding="utf-8") as f:
        json.dump(config, f)


def wait_for(what, until=20.0):
    end = time.monotonic() + until
    while time.monotonic() < end:
        if what():
            return True
        time.sleep(0.05)
    return False


def main():
    failures = []
    with tempfile.TemporaryDirectory() as rooms:
        # An allocated room: Ready, the allocation, listening, Health.
        sidecar = Sidecar()
        port = free_port()
        write_config(rooms, port)
        room = start(["--rooms", rooms], port, sidecar.server_address[1])
        try:
            if not wait_for(lambda: listening(port)):
                failures.append("the allocated room never listened")
            if not wait_for(lambda: "/health" in sidecar.paths(), 6.0):
                failures.append("no health call")
            paths = sidecar.paths()
            if not paths or paths[0] != "/ready" or "/gameserver" not in paths:
                failures.append(f"calls out of order: {paths}")
        finally:
            room.kill()
            room.wait()
        sidecar.shutdown()

        # The allocation names a room whose configuration is bad: the room ends, and says so.
        sidecar = Sidecar()
        write_config(rooms, port + 1 if port < 65535 else port - 1)
        room = start(["--rooms", rooms], port, sidecar.server_address[1])
        code = room.wait(timeout=60)
        if code != 2 or "/shutdown" not in sidecar.paths():
            failures.append(f"a bad start: exit {code}, calls {sidecar.paths()}")
        sidecar.shutdown()

        # Under Agones the shared folder is required.
        sidecar = Sidecar()
        room = start([], port, sidecar.server_address[1])
        code = room.wait(timeout=60)
        if code != 2:
            failures.append(f"no --rooms: exit {code}")
        sidecar.shutdown()

        # No SDK in the environment: a local room that calls nobody.
        sidecar = Sidecar()
        write_config(rooms, port)
        room = start(["--config", os.path.join(rooms, CODE, "room.json")], port)
        try:
            if not wait_for(lambda: listening(port)):
                failures.append("the local room never listened")
            time.sleep(0.3)
        finally:
            room.kill()
            room.wait()
        if sidecar.calls:
            failures.append(f"calls without an SDK: {sidecar.paths()}")
        sidecar.shutdown()

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
