#!/usr/bin/env python3
"""Checks of the battery's own parts, which need no room: the stream decoder against a
reference sender, the configuration writer, the raw frame writer and the process launcher."""
import hashlib
import json
import os
import socket
import struct
import sys

sys.dont_write_bytecode = True
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from state_codec import Decoder, Encoder, unwire, wire  # noqa: E402
from room_harness import READY_LINE, RawClient, RoomConfig, RoomProcess  # noqa: E402


def view(people=(), explored=None, **extra):
    v = {"team": 0, "planet": -1, "elapsed": 1.0,
         "model": {"people": [dict(p) for p in people], "buildings": [{"id": 3, "kind": "center"}],
                   "explored": explored or [[0, 0]]}}
    v.update(extra)
    return v


WALKER = {"id": 7, "x": 1.0, "y": 2.0, "role": "worker"}


class DecoderTest(unittest.TestCase):
    def setUp(self):
        self.sender, self.receiver = Encoder(), Decoder()

    def send(self, v, ack=True):
        packet = json.loads(json.dumps(self.sender.encode(v)))
        decoded = self.receiver.decode(packet)
        if ack and decoded:
            self.sender.acknowledge(packet["sequence"])
        return packet, decoded

    def test_keyframe_then_chain_of_deltas(self):
        first, decoded = self.send(view([WALKER]))
        self.assertEqual((first["sequence"], "full" in first), (1, True))
        self.assertEqual(decoded["model"]["people"], [WALKER])
        same, decoded = self.send(view([WALKER]))
        self.assertEqual((same["sequence"], same["base"], same["set"], same["remove"]), (2, 1, [], []))
        expected = view([WALKER])
        expected["model"].update(attackers=[], air_transports=[])
        self.assertEqual(decoded, expected)

    def test_window_of_four_and_cumulative_acks(self):
        for _ in range(4):
            self.send(view(), ack=False)
        self.assertEqual(self.sender.encode(view()), {})
        self.assertTrue(self.sender.acknowledge(2))
        packet, _ = self.send(view(), ack=False)
        self.assertEqual((packet["sequence"], packet["base"]), (5, 4))
        self.assertTrue(self.sender.acknowledge(5))
        self.assertFalse(self.sender.acknowledge(3))
        self.assertFalse(self.sender.acknowledge(99))

    def test_entity_changes_travel_by_key(self):
        self.send(view([WALKER]))
        moved = dict(WALKER, x=1.5)
        packet, decoded = self.send(view([moved]))
        self.assertEqual(packet["set"], [[["model", "people", "7", "x"], 1.5]])
        newcomer = {"id": 2, "x": 0.0}
        packet, decoded = self.send(view([newcomer, moved]))
        self.assertEqual(packet["set"], [[["model", "people", "2"], newcomer]])
        self.assertEqual(decoded["model"]["people"], [moved, newcomer])  # a new row comes last
        packet, decoded = self.send(view([newcomer]))
        self.assertEqual(packet["remove"], [["model", "people", "7"]])
        packet, _ = self.send(view([newcomer], explored=[[0, 0], [0, 1]]))
        self.assertEqual(packet["set"], [[["model", "explored"], [[0, 0], [0, 1]]]])

    def test_missing_steps(self):
        self.send(view())
        packet = {"type": "state", "sequence": 2, "base": 1, "remove": [["a", "b", "c"]],
                  "set": [[["x", "y", "z"], 5], [[], 9]]}
        decoded = self.receiver.decode(packet)
        self.assertEqual(decoded["x"], {"y": {"z": 5}})
        self.assertNotIn("a", decoded)

    def test_refused_base_then_recovery(self):
        for _ in range(6):
            self.send(view())
        self.assertEqual(self.receiver.decode({"type": "state", "sequence": 8, "base": 7, "set": [],
                                               "remove": []}), {})
        self.assertTrue(self.receiver.decode({"type": "state", "sequence": 7, "base": 6, "set": [],
                                              "remove": []}))
        self.assertTrue(self.receiver.decode({"type": "state", "sequence": 1, "full": wire(view())}))

    def test_result_is_a_copy(self):
        _, decoded = self.send(view([WALKER]))
        decoded["model"]["people"][0]["x"] = 99
        _, again = self.send(view([WALKER]))
        self.assertEqual(again["model"]["people"][0]["x"], 1.0)

    def test_keys_are_ids_then_uids_then_positions(self):
        w = wire({"model": {"attackers": [{"uid": 4}, {"name": "a"}], "people": [{"id": 2.0}]}})
        self.assertEqual(list(w["model"]["attackers"]), ["4", "1"])
        self.assertEqual(list(w["model"]["people"]), ["2"])
        self.assertEqual(unwire(w)["model"]["buildings"], [])


class HarnessTest(unittest.TestCase):
    def test_config_holds_only_hashes(self):
        with tempfile.TemporaryDirectory() as folder:
            config = RoomConfig(folder, port=28501)
            ticket = config.ticket(5, name="Ayla", expires_in=60)
            with open(config.path) as f:
                stored = json.load(f)
            self.assertEqual(len(ticket), 64)
            permit = stored["tickets"][hashlib.sha256(ticket.encode()).hexdigest()]
            self.assertEqual((permit["id"], permit["name"]), (5, "Ayla"))
            self.assertAlmostEqual(permit["expires"], time.time() + 60, delta=2)
            self.assertNotIn(ticket, json.dumps(stored))
            config.approve(5)
            with open(config.path) as f:
                self.assertEqual(json.load(f)["approved"], {"5": True})

    def test_raw_frames_are_masked_and_sized(self):
        for size in (5, 200, 70000):
            payload = os.urandom(size)
            frame = RawClient.frame(0x2, payload)
            self.assertEqual(frame[0], 0x82)
            length = frame[1] & 0x7F
            offset = 2
            if length == 126:
                length, offset = struct.unpack(">H", frame[2:4])[0], 4
            elif length == 127:
                length, offset = struct.unpack(">Q", frame[2:10])[0], 10
            self.assertEqual(length, size)
            mask = frame[offset:offset + 4]
            body = bytes(b ^ mask[i % 4] for i, b in enumerate(frame[offset + 4:]))
            self.assertEqual(body, payload)

    def test_launcher_waits_for_the_ready_line_and_stops(self):
        with tempfile.TemporaryDirectory() as folder:
            stub = os.path.join(folder, "stub")
            with open(stub, "w") as f:
                f.write(f"#!{sys.executable}\nimport sys, time, json, socket\n"
                        "cfg = json.load(open(sys.argv[2]))\n"
                        "if cfg.get('fail'): sys.exit(2)\n"
                        "s = socket.socket()\n"
                        "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                        "try: s.bind(('127.0.0.1', cfg['port'])); s.listen()\n"
                        "except OSError: sys.exit(2)\n"
                        f"print({READY_LINE!r}, flush=True)\ntime.sleep(60)\n")
            os.chmod(stub, 0o755)
            config = RoomConfig(folder)
            process = RoomProcess(stub, config)
            process.start(timeout=10)
            self.assertTrue(process.alive())
            with socket.create_connection(("127.0.0.1", process.port), timeout=2):
                pass
            process.stop()
            self.assertFalse(process.alive())
            config.data["fail"] = True
            config.write()
            self.assertEqual(process.launch(timeout=10), 2)


if __name__ == "__main__":
    unittest.main()
