#!/usr/bin/env python3
"""Shows that the include checker catches upward, sideways and platform includes."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402


def tree(files):
    root = tempfile.mkdtemp(prefix="vortana-includes-")
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return root


CASES = [
    # (name, files, expected problem count)
    ("downward is fine", {
        "src/core/a.hpp": "#include <vector>\n",
        "src/simulation/b.hpp": '#include "core/a.hpp"\n',
        "src/colony_screen/c.cpp": '#include "simulation/b.hpp"\n#include "engine/n.hpp"\n',
        "src/engine/n.hpp": "",
        "src/engine/sdl/w.cpp": "#include <SDL2/SDL.h>\n#include \"engine/n.hpp\"\n",
        "src/apps/main.cpp": '#include "engine/sdl/w.hpp"\n',
        "tests/core/a_test.cpp": '#include "core/a.hpp"\n#include <gtest/gtest.h>\n',
    }, 0),
    ("upward", {"src/core/a.hpp": '#include "simulation/b.hpp"\n'}, 1),
    ("sideways", {"src/simulation/a.hpp": '#include "engine/n.hpp"\n'}, 1),
    ("screen into shell", {"src/colony_screen/a.hpp": '#include "shell/main.hpp"\n'}, 1),
    ("test reaching up", {"tests/core/a_test.cpp": '#include "campaign/c.hpp"\n'}, 1),
    ("SDL in engine", {"src/engine/input.hpp": "#include <SDL2/SDL_events.h>\n"}, 1),
    ("GL in colony screen", {"src/colony_screen/m.cpp": "#include <epoxy/gl.h>\n"}, 1),
    ("Beast in online", {"src/online/s.cpp": "#include <boost/beast/websocket.hpp>\n"}, 1),
    ("curl in services", {"src/services/p.cpp": "#include <curl/curl.h>\n"}, 1),
    ("backend from a layer", {"src/shell/m.cpp": '#include "engine/gl/renderer.hpp"\n'}, 1),
    ("backend sideways", {"src/engine/gl/r.cpp": '#include "engine/sdl/window.hpp"\n'}, 1),
    ("GL in the window backend", {"src/engine/sdl/w.cpp": "#include <epoxy/gl.h>\n"}, 0),
    ("SDL in the GL backend", {"src/engine/gl/r.cpp": "#include <SDL2/SDL.h>\n"}, 1),
    ("relative escape", {"src/core/a.cpp": '#include "../shell/x.hpp"\n'}, 1),
    ("commented out", {"src/core/a.cpp": '/*\n#include "shell/x.hpp"\n*/\n'}, 0),
]


def main():
    failures = 0
    for name, files, expected in CASES:
        problems = check_includes.check_tree(tree(files))
        if len(problems) != expected:
            failures += 1
            print(f"FAIL {name}: expected {expected} problem(s), got {problems}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
