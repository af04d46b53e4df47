#!/usr/bin/env python3
"""Checks the generated art: every sheet exists, is a PNG whose size splits evenly into its grid,
and a second run of the generator writes the very same bytes.

usage: check_art_assets.py <generate_art executable> <assets folder>
"""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

# File, columns, rows (1 x 1 for whole textures).
SHEETS = [
    ("colony/ship-headings-v0227.png", 4, 2),
    ("colony/robot-walk-v017.png", 8, 4),
    ("colony/aa-tower-v017.png", 4, 3),
    ("colony/aa-head-pitch-v017.png", 8, 3),
    ("colony/enemy-infantry-v08.png", 4, 1),
    ("colony/cargo-ship-v08.png", 1, 1),
    ("colony/natives-clean-v07.png", 4, 3),
    ("colony/buildings.png", 4, 3),
    ("colony/people.png", 8, 5),
    ("colony/nurse-walk-v0240.png", 4, 4),
    ("colony/ground.png", 1, 1),
    ("colony/mars-ground-v05.png", 1, 1),
    ("colony/lake-v05.png", 1, 1),
    ("colony/ores-v05.png", 4, 1),
    ("colony/launch.png", 2, 1),
    ("space-sky.png", 1, 1),
]

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def png_size(data: bytes):
    if not data.startswith(PNG_MAGIC) or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    generator, assets = sys.argv[1], Path(sys.argv[2])
    faults = []
    for name, columns, rows in SHEETS:
        path = assets / name
        if not path.is_file():
            faults.append(f"{name}: missing")
            continue
        size = png_size(path.read_bytes())
        if size is None:
            faults.append(f"{name}: not a PNG")
            continue
        width, height = size
        if width % columns or height % rows:
            faults.append(f"{name}: {width}x{height} does not split into {columns}x{rows} cells")
    sky = assets / "space-sky.png"
    if sky.is_file():
        size = png_size(sky.read_bytes())
        if size and size[0] != 2 * size[1]:
            faults.append(f"space-sky.png: {size[0]}x{size[1]} is not a 2:1 panorama")

    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([generator, folder], capture_output=True, text=True)
        if run.returncode != 0:
            faults.append(f"second run failed: {run.stderr.strip()}")
        else:
            for name, _, _ in SHEETS:
                again = Path(folder) / name
                first = assets / name
                if first.is_file() and (
                    not again.is_file() or again.read_bytes() != first.read_bytes()
                ):
                    faults.append(f"{name}: a second run wrote other bytes")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
