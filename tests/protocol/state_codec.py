"""Receiving end of the room's state stream, written independently of the room's own codec so a
fault cannot hide on both ends: a keyframe replaces the baseline, a delta applies its removals
then its sets when its base is the last sequence decoded, anything else is refused."""
import copy
import json

ENTITY_LISTS = ("people", "buildings", "attackers", "air_transports")


def entity_key(row, index):
    if isinstance(row, dict):
        for field in ("id", "uid"):
            if field in row and row[field] is not None:
                return text_key(row[field])
    return str(index)


def text_key(value):
    # The wire form went through JSON text, where every number is a real.
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        number = float(value)
        return str(int(number)) if number.is_integer() else repr(number)
    return str(value)


def wire(view):
    """The sender's form of a view: the four entity lists as tables keyed by identity."""
    out = json.loads(json.dumps(view))
    model = out.get("model")
    if isinstance(model, dict):
        for name in ENTITY_LISTS:
            table = {}
            rows = model.get(name)
            for row in rows if isinstance(rows, list) else []:
                table[entity_key(row, len(table))] = row
            model[name] = table
    return out


def unwire(baseline):
    out = copy.deepcopy(baseline)
    model = out.get("model")
    if isinstance(model, dict):
        for name in ENTITY_LISTS:
            table = model.get(name)
            model[name] = list(table.values()) if isinstance(table, dict) else []
    return out


def difference(before, after, path, changes, removed):
    for key in before:
        if key not in after:
            removed.append(path + [key])
    for key, value in after.items():
        if key not in before:
            changes.append([path + [key], value])
        elif isinstance(value, dict) and isinstance(before[key], dict):
            difference(before[key], value, path + [key], changes, removed)
        elif not same(before[key], value):
            changes.append([path + [key], value])


def same(a, b):
    """Value equality of JSON values where 1 and 1.0 are one number but true is not 1."""
    if isinstance(a, bool) or isinstance(b, bool):
        return isinstance(a, bool) and isinstance(b, bool) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return float(a) == float(b)
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


class Encoder:
    """Reference sender, used only to check the decoder itself."""

    def __init__(self):
        self.sequence = 0
        self.acknowledged = 0
        self.in_flight = []
        self.sent = {}

    def encode(self, view):
        if len(self.in_flight) >= 4:
            return {}
        previous, base = self.sent, self.sequence
        self.sequence += 1
        self.sent = wire(view)
        self.in_flight.append(self.sequence)
        if not previous:
            return {"type": "state", "sequence": self.sequence, "full": copy.deepcopy(self.sent)}
        changes, removed = [], []
        difference(previous, self.sent, [], changes, removed)
        return {"type": "state", "sequence": self.sequence, "base": base,
                "set": copy.deepcopy(changes), "remove": removed}

    def acknowledge(self, sequence):
        if sequence <= self.acknowledged or sequence not in self.in_flight:
            return False
        self.acknowledged = sequence
        self.in_flight = [s for s in self.in_flight if s > sequence]
        return True


class Decoder:
    def __init__(self):
        self.baseline = {}
        self.acknowledged = 0
        self.previous_baseline = {}

    def decode(self, packet):
        """The view in plain form, or {} when the packet is refused."""
        if not isinstance(packet, dict):
            return {}
        if isinstance(packet.get("full"), dict):
            self.previous_baseline = {}
            self.baseline = copy.deepcopy(packet["full"])
        elif "full" not in packet and packet.get("base", -1) == self.acknowledged:
            removals, sets = packet.get("remove"), packet.get("set")
            if not isinstance(removals, list) or not isinstance(sets, list):
                return {}
            self.previous_baseline = copy.deepcopy(self.baseline)
            for path in removals:
                self._remove(path)
            for pair in sets:
                if isinstance(pair, list) and len(pair) == 2:
                    self._set(pair[0], pair[1])
        else:
            return {}
        self.acknowledged = packet.get("sequence")
        return unwire(self.baseline)

    def _remove(self, path):
        if not isinstance(path, list) or not path:
            return
        node = self.baseline
        for key in path[:-1]:
            node = node.get(text_key(key)) if isinstance(node, dict) else None
            if not isinstance(node, dict):
                return
        node.pop(text_key(path[-1]), None)

    def _set(self, path, value):
        if not isinstance(path, list) or not path:
            return
        node = self.baseline
        for key in path[:-1]:
            key = text_key(key)
            if not isinstance(node.get(key), dict):
                node[key] = {}
            node = node[key]
        node[text_key(path[-1])] = copy.deepcopy(value)
