#!/usr/bin/env python3
"""Fails on an #include that points up or sideways between layer folders, or on a platform
header (SDL, GL, Emscripten, Beast/Asio, libcurl) outside its backend folder.

Usage: check_includes.py REPO_ROOT  (checks REPO_ROOT/src and REPO_ROOT/tests)
"""
import os
import re
import sys

BELOW_SCREEN = {"colony_screen", "campaign", "simulation", "engine", "core"}
ALLOWED = {
    "core": {"core"},
    "engine": {"engine", "core"},
    "engine/gl": {"engine/gl", "engine", "core"},
    "engine/sdl": {"engine/sdl", "engine", "core"},
    "engine/net": {"engine/net", "engine", "core"},
    "engine/web": {"engine/web", "engine/gl", "engine", "core"},
    "simulation": {"simulation", "core"},
    "campaign": {"campaign", "simulation", "core"},
    "colony_screen": BELOW_SCREEN,
    "services": BELOW_SCREEN | {"services"},
    "online": BELOW_SCREEN | {"services", "online"},
    "shell": BELOW_SCREEN | {"services", "online", "shell"},
    "qa": BELOW_SCREEN | {"services", "online", "shell", "qa"},
}
EVERYTHING = set(ALLOWED)
ALLOWED["apps"] = EVERYTHING | {"apps"}
ALLOWED["tools"] = EVERYTHING | {"tools"}

# Platform headers and the backend folders that may name each (the window backend owns the
# GL context, so it may name GL headers too).
PLATFORM = [
    (re.compile(r"^(SDL2?/|SDL[_.])"), {"engine/sdl"}),
    (re.compile(r"^(GL/|GLES\d?/|epoxy/|EGL/)"), {"engine/gl", "engine/sdl", "engine/web"}),
    (re.compile(r"^emscripten[/.]"), {"engine/web"}),
    (re.compile(r"^boost/(beast|asio)"), {"engine/net"}),
    (re.compile(r"^curl/"), {"engine/net"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".hpp", ".cpp", ".h", ".cc", ".inl", ".ipp")


def layer_of(rel):
    """Layer of a path relative to src/ or tests/, or None outside the layer folders."""
    parts = rel.replace("\\", "/").split("/")
    if len(parts) >= 3 and parts[0] == "engine" and parts[1] in ("gl", "sdl", "net", "web"):
        return "engine/" + parts[1]
    if len(parts) >= 2 and parts[0] in ALLOWED:
        return parts[0]
    return None


def strip_block_comments(text):
    return re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)


def check_tree(root):
    problems = []
    for base in ("src", "tests"):
        top = os.path.join(root, base)
        if not os.path.isdir(top):
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, top)
                layer = layer_of(rel)
                if layer is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip_block_comments(f.read())
                for lineno, line in enumerate(text.splitlines(), 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{base}/{rel}:{lineno}"
                    for pattern, owners in PLATFORM:
                        if pattern.match(target) and layer not in owners:
                            problems.append(f"{where}: platform header <{target}> outside "
                                            + " and ".join(sorted(owners)))
                    if kind != '"':
                        continue
                    local = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                    if os.path.exists(os.path.join(top, local)) and not local.startswith(".."):
                        target_rel = local
                    else:
                        target_rel = os.path.normpath(target)
                    target_layer = layer_of(target_rel)
                    if target_layer is None:
                        if target_rel.startswith(".."):
                            problems.append(f'{where}: "{target}" leaves the layer folders')
                        continue
                    if target_layer not in ALLOWED[layer]:
                        problems.append(f'{where}: {layer} may not include "{target}" ({target_layer})')
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check_tree(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include problem(s)")
        return 1
    print("includes follow the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
