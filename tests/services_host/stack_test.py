#!/usr/bin/env python3
"""The whole local stack on free ports: scripts/services starts nginx (TLS from its own local
CA) in front of vortana-services; an account is made through the registration endpoint, then
login over verified HTTPS, a refused foreign CA, "me", the game services, the update manifest,
logout, the rate limit, and a stop that leaves no process behind.

Usage: stack_test.py SCRIPTS_SERVICES VORTANA_SERVICES

The HTTPS client is one small class; VORTANA_STACK_CLIENT picks it ("urllib", the default,
"curl", or "engine": the game's own HTTP layer through the http_probe program named by
VORTANA_HTTP_PROBE).
"""
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request


class TransportError(Exception):
    """The request did not complete (no connection, TLS refused, time-out)."""


class UrllibClient:
    name = "urllib"

    def call(self, method, url, body=None, headers=None, cafile=None):
        context = ssl.create_default_context(cafile=cafile)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        data = None if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
        request = urllib.request.Request(url, data=data, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(request, context=context, timeout=15) as reply:
                return reply.status, dict(reply.headers), reply.read()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read()
        except (urllib.error.URLError, OSError) as e:
            raise TransportError(str(e)) from e


class CurlClient:
    name = "curl"

    def call(self, method, url, body=None, headers=None, cafile=None):
        args = ["curl", "-sS", "--proto", "=https", "--tlsv1.2", "--max-time", "15", "-X", method,
                "-D", "-", "--cacert", cafile, url]
        for k, v in (headers or {}).items():
            args += ["-H", f"{k}: {v}"]
        stdin = None
        if body is not None:
            stdin = body if isinstance(body, bytes) else json.dumps(body).encode()
            args += ["--data-binary", "@-"]
        done = subprocess.run(args, input=stdin, capture_output=True)
        if done.returncode != 0:
            raise TransportError(done.stderr.decode(errors="replace"))
        head, _, payload = done.stdout.partition(b"\r\n\r\n")
        lines = head.decode().split("\r\n")
        status = int(lines[0].split()[1])
        found = {}
        for line in lines[1:]:
            k, _, v = line.partition(":")
            found[k.strip()] = v.strip()
        return status, found, payload


class EngineClient:
    """The client's own transport (libcurl multi, verification always on). It hands back no
    reply headers, so checks of headers go through urllib."""
    name = "engine"
    gives_headers = False

    def call(self, method, url, body=None, headers=None, cafile=None):
        args = [os.environ["VORTANA_HTTP_PROBE"], cafile, method, url]
        args += [f"{k}: {v}" for k, v in (headers or {}).items()]
        stdin = b""
        if body is not None:
            stdin = body if isinstance(body, bytes) else json.dumps(body).encode()
        done = subprocess.run(args, input=stdin, capture_output=True, timeout=60)
        if done.returncode != 0:
            raise TransportError(done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace"))
        status, _, payload = done.stdout.partition(b"\n")
        return int(status), {}, payload


CLIENTS = {"urllib": UrllibClient, "curl": CurlClient, "engine": EngineClient}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Stack:
    def __init__(self, script, binary, data):
        self.script = script
        self.data = data
        self.env = dict(os.environ, VORTANA_DATA=data, VORTANA_HTTPS_PORT=str(free_port()),
                        VORTANA_SERVICES_PORT=str(free_port()), VORTANA_SERVICES_BIN=binary,
                        VORTANA_HASH_COST="test")
        self.host = f"https://localhost:{self.env['VORTANA_HTTPS_PORT']}"

    def run(self, command):
        return subprocess.run([self.script, command], env=self.env, capture_output=True, text=True,
                              timeout=120)


def our_processes(data):
    """Processes whose command line names the data folder (the services and nginx)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if data in line:
            found.append((int(pid), line))
    return found


def web_sign_in(host, ca, name, password, check):
    """The web build's page through nginx: it signs in with an HttpOnly cookie scoped to the
    service paths, never sees the session token, is signed in by the cookie alone, and a page
    of another site changes nothing."""
    context = ssl.create_default_context(cafile=ca)

    def page_call(method, path, body=None, cookie=None, origin=host):
        headers = {"Content-Type": "application/json", "X-VG-Client": "vortana"}
        if origin:
            headers["Origin"] = origin
        if cookie:
            headers["Cookie"] = f"vortana_session={cookie}"
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(host + path, data=data, method=method, headers=headers)
        try:
            with urllib.request.urlopen(request, context=context, timeout=15) as reply:
                return reply.status, reply.headers.get_all("Set-Cookie") or [], json.loads(reply.read())
        except urllib.error.HTTPError as e:
            return e.code, e.headers.get_all("Set-Cookie") or [], json.loads(e.read())

    status, cookies, reply = page_call("POST", "/api/index.php?action=login",
                                       {"username": name, "password": password})
    paths = sorted(c.split("; Path=")[1].split(";")[0] for c in cookies if "; Path=" in c)
    check(status == 200 and paths == ["/api/", "/vortana/service/"] and
          all("HttpOnly; Secure; SameSite=Strict" in c for c in cookies),
          f"a page's sign-in sets the session cookie on the service paths: {status} {cookies}")
    session = cookies[0].split(";")[0].split("=", 1)[1] if cookies else ""
    check(len(reply.get("token", "")) == 64 and reply.get("token") != session,
          "the page's sign-in reply does not carry the session")
    status, _, reply = page_call("GET", "/api/index.php?action=me", cookie=session, origin=None)
    check(status == 200 and reply.get("user", {}).get("username") == name,
          f"the cookie signs the page in: {status} {reply}")
    status, _, reply = page_call("POST", "/vortana/service/preferences", {"version": "0.21.0"},
                                 cookie=session)
    check(status == 200 and reply.get("ok") is True, f"a page's change with its cookie: {reply}")
    status, _, reply = page_call("POST", "/vortana/service/preferences", {"version": "0.21.0"},
                                 cookie=session, origin="https://elsewhere.example")
    check(status == 403 and reply.get("error") == "origin_refused",
          f"another site's page is refused: {status} {reply}")
    status, cookies, _ = page_call("POST", "/api/index.php?action=logout", {}, cookie=session)
    check(status == 200 and len(cookies) == 2 and all("Max-Age=0" in c for c in cookies),
          f"a page's sign-out clears the cookies: {status} {cookies}")
    status, _, _ = page_call("GET", "/api/index.php?action=me", cookie=session, origin=None)
    check(status == 401, "the ended cookie session opens nothing")


def main(script, binary):
    client = CLIENTS[os.environ.get("VORTANA_STACK_CLIENT", "urllib")]()
    failures = []
    checks = 0

    def check(condition, what):
        nonlocal checks
        checks += 1
        if not condition:
            failures.append(what)
            print("FAIL:", what)

    data = tempfile.mkdtemp(prefix="vortana-stack-")
    stack = Stack(script, binary, data)
    try:
        started = stack.run("start")
        print(started.stdout, started.stderr)
        check(started.returncode == 0, "scripts/services start succeeds")
        check(stack.host in started.stdout and "add-account" in started.stdout,
              "start prints the host and how to make an account")
        ca = os.path.join(data, "tls", "ca.pem")
        for key in ("ca.key", "server.key"):
            mode = os.stat(os.path.join(data, "tls", key)).st_mode & 0o777
            check(mode == 0o600, f"{key} has mode 0600 (has {oct(mode)})")
        check(stack.run("status").returncode == 0, "status reports a running stack")

        def call(method, path, body=None, token=None, cafile=ca):
            headers = {"Content-Type": "application/json", "X-VG-Client": "pelvo"}
            if token:
                headers["X-VG-Session"] = token
            status, head, payload = client.call(method, stack.host + path, body, headers, cafile)
            try:
                parsed = json.loads(payload)
            except ValueError:
                parsed = None
            return status, head, parsed

        headers_from = client if getattr(client, "gives_headers", True) else UrllibClient()
        status, head, _ = headers_from.call("GET", stack.host + "/", None, {}, ca)
        policy = {k.lower(): v for k, v in head.items()}.get("content-security-policy", "")
        check(status == 200 and "script-src 'self'" in policy, "the start page comes with its policy")

        name, password = "Deniz Yıldız", "a long enough one"
        status, _, reply = call("POST", "/api/index.php?action=register",
                                {"username": name, "password": password})
        check(status == 201 and reply and reply.get("ok") is True, f"registration: {status} {reply}")
        status, _, reply = call("POST", "/api/index.php?action=register",
                                {"username": "DENIZ Yıldız", "password": password})
        check(status == 409 and reply.get("error") == "username_taken", f"taken name: {status} {reply}")

        status, _, reply = call("POST", "/api/index.php?action=login",
                                {"username": f"  {name} ", "password": password})
        token = (reply or {}).get("token", "")
        check(status == 200 and len(token) == 64, f"login over verified HTTPS: {status} {reply}")

        # A client that trusts another CA refuses the host.
        other = os.path.join(data, "other-ca")
        os.makedirs(other)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:P-256", "-nodes", "-keyout", os.path.join(other, "k.pem"),
                        "-out", os.path.join(other, "ca.pem"), "-days", "2", "-subj", "/CN=other"],
                       check=True, capture_output=True)
        try:
            call("POST", "/api/index.php?action=login", {"username": name, "password": password},
                 cafile=os.path.join(other, "ca.pem"))
            check(False, "a foreign CA is refused")
        except TransportError:
            check(True, "a foreign CA is refused")

        status, _, reply = call("GET", "/api/index.php?action=me", token=token)
        check(status == 200 and reply.get("user", {}).get("username") == name, f"me: {status} {reply}")
        status, _, reply = call("POST", "/vortana/service/solo",
                                {"version": "0.21.0", "action": "list"}, token=token)
        check(status == 200 and reply == {"ok": True, "rooms": []}, f"saved matches: {reply}")
        status, _, reply = call("POST", "/vortana/service/preferences",
                                {"version": "0.21.0", "tutorial_hidden": True}, token=token)
        check(reply == {"ok": True, "tutorial_hidden": True}, f"preferences: {reply}")
        status, _, reply = call("POST", "/vortana/service/preferences", {"version": "0.21.0"})
        check(status == 401 and reply == {"ok": False, "error": "unauthorized"},
              f"preferences without a session: {reply}")

        web_sign_in(stack.host, ca, name, password, check)

        status, _, reply = call("POST", "/api/index.php?action=register", b"x" * (70 * 1024))
        check(status == 413 and reply == {"ok": False, "error": "body_too_large"},
              f"a body over the cap: {status} {reply}")

        manifest = {"game": "vortana", "android": {"available": False}}
        with open(os.path.join(data, "updates", "version.json"), "w") as f:
            json.dump(manifest, f)
        status, head, reply = call("GET", "/vortana/version.json?check=1767225600")
        check(status == 200 and reply == manifest, f"update manifest: {status} {reply}")

        status, _, reply = call("POST", "/api/index.php?action=logout", {}, token=token)
        check(status == 200, f"logout: {status} {reply}")
        status, _, reply = call("GET", "/api/index.php?action=me", token=token)
        check(status == 401 and reply.get("error") == "unauthorized", f"replayed token: {reply}")

        codes = []
        for _ in range(6):
            status, _, reply = call("POST", "/api/index.php?action=login",
                                    {"username": name, "password": "not the password"})
            codes.append((status, reply.get("error")))
        check(codes[:5] == [(401, "invalid_login")] * 5 and codes[5] == (429, "too_many_requests"),
              f"the rate limit: {codes}")
    finally:
        stopped = stack.run("stop")
        check(stopped.returncode == 0, "scripts/services stop succeeds")
        check(stack.run("status").returncode == 3, "status reports a stopped stack")
        left = our_processes(data)
        check(not left, f"no process is left: {left}")
        for pid, _ in left:
            os.kill(pid, 9)
        shutil.rmtree(data, ignore_errors=True)

    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
