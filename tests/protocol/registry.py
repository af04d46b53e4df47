"""The table of battery cases: each group file registers its cases here."""

GROUPS = ("startup", "admission", "framing", "lobby", "flow", "codec", "commands", "persistence",
          "load")
REGISTRY = []


class Case:
    def __init__(self, group, name, fn, params, room, timeout):
        self.group, self.name, self.fn, self.params = group, name, fn, params
        self.room, self.timeout = room, timeout

    @property
    def id(self):
        return f"{self.group}/{self.name}"


def case(group, room=None, timeout=20.0, table=None):
    """Registers an async case `fn(env, **params)`. `room` is the configuration of a room shared
    by the consecutive cases that name the same one (started on first use, checked alive after
    each case); `table` maps case ids to parameter dicts, one case each. A case makes rooms of
    its own with `env.new_room`, stopped after it."""
    def register(fn):
        rows = table.items() if table else [(None, {})]
        for row_id, params in rows:
            name = fn.__name__ if row_id is None else f"{fn.__name__}[{row_id}]"
            REGISTRY.append(Case(group, name, fn, params, room, timeout))
        return fn
    return register
