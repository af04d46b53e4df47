#!/usr/bin/env python3
"""Checks the generated audio in a build's assets folder: the three laser sounds byte for byte
in their header and length, and every voice line's presence and format.

usage: check_audio_assets.py ASSETS_DIR
"""

import os
import struct
import sys

# Profile lengths in seconds; a profile has int(44100 * length) samples.
LASERS = {"ship": 0.28, "enemy_ship": 0.34, "infantry": 0.22}
LASER_RATE = 44100

LANGS = ("tr", "en")
EVENTS = ("select", "accept", "reject")
WAV_CLASSES = ("worker", "villager", "soldier")
MIN_SECONDS, MAX_SECONDS = 0.2, 6.0
MIN_MP3_BYTES = 1024


def voice_files():
    files = []
    for lang in LANGS:
        for cls in WAV_CLASSES:
            files += [f"audio/units/{lang}-{cls}-{e}.wav" for e in EVENTS]
        files += [f"audio/units/{lang}-nurse-{e}.mp3" for e in EVENTS]
        files += [f"audio/water-low-{lang}.wav", f"audio/oxygen-low-{lang}.wav",
                  f"audio/alerts/colony-attack-{lang}.wav"]
    return files


def chunks(data):
    """RIFF chunks as {id: body}, first occurrence; raises ValueError on a damaged file."""
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    found = {}
    at = 12
    while at + 8 <= len(data):
        cid = data[at:at + 4]
        (size,) = struct.unpack_from("<I", data, at + 4)
        body = data[at + 8:at + 8 + size]
        if len(body) != size:
            raise ValueError(f"chunk {cid!r} runs past the end")
        found.setdefault(cid, body)
        at += 8 + size + (size & 1)
    if b"fmt " not in found or b"data" not in found:
        raise ValueError("no fmt or data chunk")
    return found


def wav_format(data):
    """(format, channels, rate, byte_rate, block_align, bits, pcm bytes)."""
    c = chunks(data)
    if len(c[b"fmt "]) < 16:
        raise ValueError("format chunk too short")
    return struct.unpack_from("<HHIIHH", c[b"fmt "]) + (c[b"data"],)


def check_laser(path, length):
    data = open(path, "rb").read()
    fmt, channels, rate, byte_rate, block, bits, pcm = wav_format(data)
    samples = int(LASER_RATE * length)
    errors = []
    want = {"format": (fmt, 1), "channels": (channels, 1), "rate": (rate, LASER_RATE),
            "byte rate": (byte_rate, 2 * LASER_RATE), "block align": (block, 2),
            "bits": (bits, 16), "data size": (len(pcm), 2 * samples),
            "RIFF size": (struct.unpack_from("<I", data, 4)[0], len(data) - 8)}
    for name, (got, expected) in want.items():
        if got != expected:
            errors.append(f"{name} {got}, expected {expected}")
    if not errors:
        values = struct.unpack(f"<{samples}h", pcm)
        if values[0] != 0:
            errors.append(f"first sample {values[0]}, expected 0 (the attack starts silent)")
        if max(abs(v) for v in values) < 1000:
            errors.append("no audible signal")
    return errors


def check_voice_wav(path):
    fmt, channels, rate, _, block, bits, pcm = wav_format(open(path, "rb").read())
    if (fmt, channels, bits, block) != (1, 1, 16, 2):
        return [f"format {fmt}, {channels} channels, {bits} bits: expected 16-bit PCM mono"]
    if not pcm or rate <= 0:
        return ["no audio"]
    seconds = len(pcm) / (2 * rate)
    if not MIN_SECONDS <= seconds <= MAX_SECONDS:
        return [f"{seconds:.2f} s long, expected {MIN_SECONDS}-{MAX_SECONDS} s"]
    return []


def check_voice_mp3(path):
    data = open(path, "rb").read()
    errors = []
    if len(data) <= MIN_MP3_BYTES:
        errors.append(f"only {len(data)} bytes")
    if not (data[:3] == b"ID3" or (len(data) >= 2 and data[0] == 0xFF and data[1] & 0xE0 == 0xE0)):
        errors.append("neither an ID3 tag nor an MPEG frame at the start")
    return errors


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[0]
    checks = [(f"audio/lasers/{p}.wav", lambda path, n=n: check_laser(path, n))
              for p, n in LASERS.items()]
    checks += [(f, check_voice_mp3 if f.endswith(".mp3") else check_voice_wav)
               for f in voice_files()]
    failures = 0
    for rel, check in checks:
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            errors = ["missing"]
        else:
            try:
                errors = check(path)
            except (OSError, ValueError, struct.error) as e:
                errors = [str(e)]
        for e in errors:
            print(f"{rel}: {e}")
        failures += bool(errors)
    if failures:
        print(f"{failures} of {len(checks)} audio files are wrong", file=sys.stderr)
        return 1
    print(f"{len(checks)} audio files checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
