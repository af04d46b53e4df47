#!/usr/bin/env python3
"""Speaks the colony's voice lines with espeak-ng and writes them into an assets folder.

Unit replies go to audio/units/<lang>-<class>-<event>.wav (the nurse's as MP3, through lame),
the life-support warnings to audio/<kind>-low-<lang>.wav and the attack warning to
audio/alerts/colony-attack-<lang>.wav. The same text and options give the same files every run.

usage: generate_voices.py ASSETS_DIR [--espeak-ng PATH] [--lame PATH]
       generate_voices.py --list     (the files it writes, relative to ASSETS_DIR)
"""

import argparse
import io
import os
import shutil
import subprocess
import sys
import tempfile
import wave

# Each class speaks with its own espeak-ng voice, variant, pitch (0-99) and speed (words/min),
# so a player can tell who answered without looking.
CLASS_VOICES = {
    # class: {lang: (voice, pitch, speed)}
    "worker": {"tr": ("tr+m3", 48, 165), "en": ("en-gb+m3", 48, 165)},
    "villager": {"tr": ("tr+m1", 36, 145), "en": ("en-us+m1", 36, 145)},
    "soldier": {"tr": ("tr+m7", 28, 180), "en": ("en-us+m7", 28, 180)},
    "nurse": {"tr": ("tr+f2", 62, 150), "en": ("en-gb+f2", 62, 150)},
}

LINES = {
    "worker": {
        "tr": {"select": "Evet?", "accept": "Hemen başlıyorum.", "reject": "Olmaz, yapamam."},
        "en": {"select": "Yes?", "accept": "On my way.", "reject": "Can't do that."},
    },
    "villager": {
        "tr": {"select": "Efendim?", "accept": "Tamam, gidiyorum.", "reject": "Yok, bu olmaz."},
        "en": {"select": "Yes, friend?", "accept": "All right, I'll go.",
               "reject": "No, I can't."},
    },
    "soldier": {
        "tr": {"select": "Emret komutanım!", "accept": "Anlaşıldı, ilerliyorum!",
               "reject": "Olumsuz, komutanım!"},
        "en": {"select": "Orders, sir?", "accept": "Roger, moving out!",
               "reject": "Negative, sir!"},
    },
    "nurse": {
        "tr": {"select": "Yardıma hazırım.", "accept": "Hemen geliyorum.",
               "reject": "Üzgünüm, şu an yapamam."},
        "en": {"select": "How can I help?", "accept": "I'm coming right away.",
               "reject": "Sorry, I can't right now."},
    },
}

# One calm announcer for the warnings; the attack is read a little faster.
WARNING_VOICE = {"tr": "tr+f4", "en": "en-gb+f4"}
WARNINGS = [
    # (path with {lang}, speed, {lang: text})
    ("audio/water-low-{lang}.wav", 150,
     {"tr": "Dikkat: su azalıyor.", "en": "Warning: water supply low."}),
    ("audio/oxygen-low-{lang}.wav", 150,
     {"tr": "Dikkat: oksijen azalıyor.", "en": "Warning: oxygen supply low."}),
    ("audio/alerts/colony-attack-{lang}.wav", 170,
     {"tr": "Koloni saldırı altında!", "en": "The colony is under attack!"}),
]
WARNING_PITCH = 50

LANGS = ("tr", "en")
EVENTS = ("select", "accept", "reject")
MP3_CLASSES = {"nurse"}


def clips():
    """Every file as (relative path, voice, pitch, speed, text), in a fixed order."""
    out = []
    for lang in LANGS:
        for cls, voices in CLASS_VOICES.items():
            voice, pitch, speed = voices[lang]
            ext = "mp3" if cls in MP3_CLASSES else "wav"
            for event in EVENTS:
                path = f"audio/units/{lang}-{cls}-{event}.{ext}"
                out.append((path, voice, pitch, speed, LINES[cls][lang][event]))
        for pattern, speed, texts in WARNINGS:
            out.append((pattern.format(lang=lang), WARNING_VOICE[lang], WARNING_PITCH, speed,
                        texts[lang]))
    return out


class Failure(Exception):
    pass


def run(cmd):
    try:
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    except OSError as e:
        raise Failure(f"cannot run {cmd[0]}: {e}") from e
    if done.returncode != 0:
        detail = (done.stderr or done.stdout).decode("utf-8", "replace").strip()
        raise Failure(f"{' '.join(cmd)} failed ({done.returncode}): {detail}")


def write_atomic(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    try:
        with open(tmp, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except OSError as e:
        try:
            os.remove(tmp)
        except OSError:
            pass
        raise Failure(f"cannot write {path}: {e}") from e


def speak(espeak, voice, pitch, speed, text, scratch):
    """espeak-ng's speech as a canonical 16-bit mono PCM WAV (bytes)."""
    raw = os.path.join(scratch, "speech.wav")
    run([espeak, "-v", voice, "-p", str(pitch), "-s", str(speed), "-b", "1", "-w", raw, text])
    try:
        with wave.open(raw, "rb") as w:
            channels, width, rate, frames = (w.getnchannels(), w.getsampwidth(),
                                             w.getframerate(), w.getnframes())
            pcm = w.readframes(frames)
    except (OSError, EOFError, wave.Error) as e:
        raise Failure(f"espeak-ng wrote an unreadable WAV for {text!r}: {e}") from e
    if channels != 1 or width != 2 or not pcm:
        raise Failure(f"espeak-ng gave {channels} channels of {8 * width} bits for {text!r}")
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm)
    return buf.getvalue()


def encode_mp3(lame, wav, scratch):
    src = os.path.join(scratch, "speech-in.wav")
    dst = os.path.join(scratch, "speech.mp3")
    with open(src, "wb") as f:
        f.write(wav)
    run([lame, "--quiet", "-b", "64", src, dst])
    with open(dst, "rb") as f:
        return f.read()


def find_tool(given, name):
    path = given or shutil.which(name)
    if not path or not os.access(path, os.X_OK):
        raise Failure(f"{name} not found: install espeak-ng and lame (scripts/setup)")
    return path


def main(argv):
    parser = argparse.ArgumentParser(description="Write the colony's voice lines.")
    parser.add_argument("assets", nargs="?", help="the assets folder to write into")
    parser.add_argument("--espeak-ng", dest="espeak", help="the espeak-ng program")
    parser.add_argument("--lame", help="the lame program")
    parser.add_argument("--list", action="store_true", help="print the files and write nothing")
    args = parser.parse_args(argv)
    if args.list:
        for path, *_ in clips():
            print(path)
        return 0
    if not args.assets:
        parser.error("the assets folder is missing")
    try:
        espeak = find_tool(args.espeak, "espeak-ng")
        lame = find_tool(args.lame, "lame")
        with tempfile.TemporaryDirectory(prefix="vortana-voices-") as scratch:
            for path, voice, pitch, speed, text in clips():
                data = speak(espeak, voice, pitch, speed, text, scratch)
                if path.endswith(".mp3"):
                    data = encode_mp3(lame, data, scratch)
                write_atomic(os.path.join(args.assets, path), data)
    except Failure as e:
        print(f"generate_voices: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
