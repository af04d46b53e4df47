#!/usr/bin/env python3
"""Runs the desktop QA client under the offscreen display and checks what an outside harness
reads of it: the staged run's report line, its JSON file and picture, or a preview page's ready
line. The run's data folder is its own, under the build folder.

usage: check_qa_client.py CLIENT BUILD_DIR SCRIPT NAME [--params QUERY] [--line TEXT]
                          [--line-prefix TEXT] [--report CHECKS]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

COMPLETE = "VORTANA QA COMPLETE: "
FAIL = "QA FAIL: "
TIMEOUT = 150


def fail(message, out="", err=""):
    print("FAIL: " + message)
    if out:
        print("--- stdout\n" + out[-4000:])
    if err:
        print("--- stderr\n" + err[-4000:])
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("client")
    parser.add_argument("build_dir")
    parser.add_argument("script")
    parser.add_argument("name")
    parser.add_argument("--params", default=None)
    parser.add_argument("--line", default=None)
    parser.add_argument("--line-prefix", default=None)
    parser.add_argument("--report", type=int, default=None)
    args = parser.parse_args()

    data_home = os.path.join(args.build_dir, "qa-data", args.name)
    shutil.rmtree(data_home, ignore_errors=True)
    os.makedirs(data_home)
    env = dict(os.environ)
    env.update({"XDG_DATA_HOME": data_home, "SDL_VIDEODRIVER": "offscreen",
                "SDL_AUDIODRIVER": "dummy"})
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    env.pop("VORTANA_PAGE_PARAMS", None)
    if args.params is not None:
        env["VORTANA_PAGE_PARAMS"] = args.params
    try:
        run = subprocess.run([args.client, "--script", args.script], cwd=args.build_dir, env=env,
                             capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(f"the client did not end within {TIMEOUT} s")
    out, err = run.stdout, run.stderr
    if run.returncode != 0:
        fail(f"the client ended with {run.returncode}", out, err)

    fail_lines = [l for l in err.splitlines() if l.startswith(FAIL)]
    if args.line is not None and args.line not in out.splitlines():
        fail(f"no line {args.line!r} on the standard output", out, err)

    if args.line_prefix is not None:
        matching = [l for l in out.splitlines() if l.startswith(args.line_prefix)]
        if len(matching) != 1:
            fail(f"{len(matching)} lines starting {args.line_prefix!r} instead of one", out, err)
        print(matching[0])

    if args.report is None:
        if COMPLETE in out:
            fail("a preview page wrote the staged run's report", out, err)
        print(f"{args.name}: ready line seen")
        return

    complete = [l for l in out.splitlines() if l.startswith(COMPLETE)]
    if len(complete) != 1:
        fail(f"{len(complete)} report lines instead of one", out, err)
    try:
        line_report = json.loads(complete[0][len(COMPLETE):])
    except ValueError as e:
        fail(f"the report line is no JSON: {e}", out, err)
    folder = os.path.join(data_home, "vortana")
    try:
        with open(os.path.join(folder, "qa-runtime.json"), encoding="utf-8") as f:
            file_report = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"qa-runtime.json cannot be read: {e}", out, err)
    if file_report != line_report:
        fail(f"the file's report {file_report} differs from the line's {line_report}", out, err)
    for key in ("platform", "version", "checks", "failures", "lasers"):
        if key not in line_report:
            fail(f"the report has no {key!r}", out, err)
    if line_report["checks"] != args.report:
        fail(f"{line_report['checks']} checks instead of {args.report}", out, err)
    if line_report["failures"] != len(fail_lines):
        fail(f"failures {line_report['failures']} but {len(fail_lines)} QA FAIL lines", out, err)
    if fail_lines:
        fail("checks failed: " + "; ".join(fail_lines), out, err)
    picture = os.path.join(folder, "qa-runtime.png")
    with open(picture, "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            fail("qa-runtime.png is no PNG", out, err)
    review = os.path.join(args.build_dir, "art-review")
    os.makedirs(review, exist_ok=True)
    shutil.copyfile(picture, os.path.join(review, "qa-runtime.png"))
    print(f"{args.name}: {line_report}")


if __name__ == "__main__":
    main()
