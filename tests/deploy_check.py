"""The deploy/ recipes checked offline, nothing built or pulled: the manifests parse and agree
with each other and with the room launcher's settings; each image recipe builds in Debian with
scripts/setup, runs in a slim Debian as an unprivileged user, and installs a package for every
library the built program loads; nginx accepts its configuration.

deploy_check.py DEPLOY_DIR ROOM_BIN SERVICES_BIN"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import yaml

DEPLOY, ROOM, SERVICES = sys.argv[1:4]
# Part of the slim image already, and the sanitizers of a test build.
BASE_LIBRARIES = ("libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libasan.so", "libubsan.so")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def documents(name):
    with open(os.path.join(DEPLOY, name), encoding="utf-8") as f:
        return [d for d in yaml.safe_load_all(f) if d]


def kind(docs, wanted):
    found = [d for d in docs if d.get("kind") == wanted]
    return found[0] if found else {}


def mount_path(container, volume):
    for m in container.get("volumeMounts", []):
        if m["name"] == volume:
            return m["mountPath"]
    return None


def manifests():
    fleet = kind(documents("fleet.yaml"), "Fleet")
    services = documents("services.yaml")
    settings = kind(documents("room-launcher.yaml"), "ConfigMap").get("data", {})
    check(settings.get("VORTANA_ROOM_LAUNCHER") == "agones", "the settings do not name agones")
    check(fleet.get("metadata", {}).get("name") == settings.get("VORTANA_AGONES_FLEET"),
          "the settings name another fleet")
    check(fleet["metadata"].get("namespace") == settings.get("VORTANA_AGONES_NAMESPACE"),
          "the settings name another namespace")

    gs = fleet["spec"]["template"]["spec"]
    ports = gs["ports"]
    check(len(ports) == 1 and str(ports[0]["containerPort"]) ==
          settings.get("VORTANA_AGONES_ROOM_PORT"), "container port and room port differ")
    health = gs.get("health", {})
    check(not health.get("disabled", False) and health.get("periodSeconds", 0) >= 3,
          "the fleet's health check is off or shorter than the room's 2 s pings")
    pod = gs["template"]["spec"]
    room = pod["containers"][0]
    env = {e["name"]: e.get("value") for e in room.get("env", [])}
    low, high = (int(p) for p in env.get("VORTANA_ROOM_PORTS", "0-0").split("-"))
    check(low <= ports[0]["containerPort"] <= high, "the room refuses the container port")
    check("requests" in room.get("resources", {}) and "limits" in room["resources"],
          "the room has no resources")
    check(pod.get("securityContext", {}).get("runAsNonRoot") is True, "the room may run as root")
    rooms_arg = room["args"][room["args"].index("--rooms") + 1]
    check(mount_path(room, "rooms") == rooms_arg, "the room reads another folder than it mounts")

    deployment = kind(services, "Deployment")
    pod = deployment["spec"]["template"]["spec"]
    main = [c for c in pod["containers"] if c["name"] == "services"][0]
    data = main["args"][main["args"].index("--data") + 1]
    check(mount_path(main, "rooms") == os.path.join(data, "rooms") == rooms_arg,
          "services and rooms see the rooms folder at different paths")
    check(deployment["spec"]["replicas"] == 1, "more than one instance on the SQLite store")
    check(pod.get("serviceAccountName") == kind(services, "ServiceAccount")["metadata"]["name"],
          "the services run under another account")
    verbs = {(r["apiGroups"][0], res, v) for r in kind(services, "Role")["rules"]
             for res in r["resources"] for v in r["verbs"]}
    for need in [("allocation.agones.dev", "gameserverallocations", "create"),
                 ("agones.dev", "gameservers", "list"), ("agones.dev", "gameservers", "delete"),
                 ("agones.dev", "gameservers", "deletecollection")]:
        check(need in verbs, f"the role lacks {need}")
    claims = {d["metadata"]["name"]: d["spec"]["accessModes"] for d in services
              if d.get("kind") == "PersistentVolumeClaim"}
    check(claims.get("vortana-rooms") == ["ReadWriteMany"], "the rooms claim is not shared")


def needed_packages(binary):
    out = subprocess.run(["objdump", "-p", binary], capture_output=True, text=True,
                         check=True).stdout
    packages = {}
    for lib in re.findall(r"NEEDED\s+(\S+)", out):
        if lib.startswith(BASE_LIBRARIES):
            continue
        owner = subprocess.run(["dpkg", "-S", lib], capture_output=True, text=True).stdout
        packages[lib] = {line.split(":")[0] for line in owner.splitlines() if line}
    return packages


def recipe(name, binary):
    with open(os.path.join(DEPLOY, name), encoding="utf-8") as f:
        text = f.read()
    stages = re.findall(r"^FROM\s+(\S+)", text, re.M)
    check(len(stages) == 2 and stages[0].startswith("debian:") and
          stages[1].startswith("debian:") and stages[1].endswith("-slim"),
          f"{name}: not a Debian build stage and a slim Debian run stage")
    build, run = text.split("\nFROM ", 2)[1:3]
    check("scripts/setup" in build, f"{name}: the build stage does not use scripts/setup")
    users = re.findall(r"^USER\s+(\S+)", run, re.M)
    check(bool(users) and users[-1].split(":")[0] not in ("0", "root"),
          f"{name}: runs as root")
    installed = set(re.findall(r"[a-z0-9][a-z0-9.+-]+", run.split("apt-get install", 1)[-1]
                               .split("&&", 1)[0]))
    for lib, owners in needed_packages(binary).items():
        check(bool(owners & installed), f"{name}: no package for {lib} (from {owners})")


def nginx():
    binary = shutil.which("nginx") or "/usr/sbin/nginx"
    if not os.path.exists(binary) or not shutil.which("openssl"):
        return
    with tempfile.TemporaryDirectory() as folder:
        cert, key = os.path.join(folder, "tls.crt"), os.path.join(folder, "tls.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=localhost"], capture_output=True, check=True)
        with open(os.path.join(DEPLOY, "nginx.conf"), encoding="utf-8") as f:
            conf = f.read().replace("/etc/vortana/tls", folder).replace("/tmp/nginx", folder + "/nginx")
        path = os.path.join(folder, "nginx.conf")
        with open(path, "w", encoding="utf-8") as f:
            f.write(conf)
        done = subprocess.run([binary, "-t", "-p", folder, "-c", path, "-e", "/dev/stderr"],
                              capture_output=True, text=True)
        check(done.returncode == 0, "nginx refuses deploy/nginx.conf: " + done.stderr.strip())


manifests()
recipe("room.Dockerfile", ROOM)
recipe("services.Dockerfile", SERVICES)
nginx()
for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
