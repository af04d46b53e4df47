#!/usr/bin/env python3
"""Checks the English catalogue against the translatable texts of the C++ sources.

Usage: check_catalogue.py SRC_DIR CATALOGUE_JSON

A translatable text is the string literal (adjacent literals joined, escapes decoded) that
stands as the first argument of a call to the free functions tr, trf, trn or N_ (also written
vortana::tr ...). Comments are skipped. An entry's value is a text, or a counted text: an
object of exactly the texts "one" and "other" (the English forms for a count of 1 and for any
other count). Fails, naming file:line, on a text with no catalogue entry, on an entry that no
source uses, on a text built at run time inside tr(...), on a trf or trn text whose English (any
form of it) has other placeholders than the source, on a counted text filled by trf (which
cannot pick its form), and on a catalogue that is not one JSON object of such values.
"""
import json
import os
import re
import sys

NAMES = {"tr", "trf", "trn", "N_"}
COUNTED_FORMS = ("one", "other")
SOURCE_EXT = (".hpp", ".cpp", ".h", ".cc", ".cxx", ".hh", ".inl", ".ipp")
STRING_PREFIXES = {"", "u8", "u", "U", "L"}
RAW_PREFIXES = {"R", "u8R", "uR", "UR", "LR"}
SIMPLE_ESCAPES = {
    "n": b"\n", "t": b"\t", "r": b"\r", "a": b"\a", "b": b"\b", "f": b"\f", "v": b"\v",
    "\\": b"\\", "'": b"'", '"': b'"', "?": b"?",
}
HEX = "0123456789abcdefABCDEF"
PLACEHOLDER = re.compile(r"%(?:%|[-+0]*\d*(?:\.\d*)?([dfs]))")


class Token:
    __slots__ = ("kind", "value", "line")

    def __init__(self, kind, value, line):
        self.kind = kind  # "id", "str" (value: bytes), "num", "chr", "punct"
        self.value = value
        self.line = line


def is_ident_char(c):
    return c.isalnum() or c == "_" or ord(c) > 127


def decode_escapes(body, problems, where):
    """The bytes a narrow literal's body (between the quotes) stands for."""
    out = bytearray()
    i, n = 0, len(body)
    while i < n:
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8", "surrogateescape")
            i += 1
            continue
        i += 1
        if i >= n:
            break
        e = body[i]
        if e == "\n":  # line splice
            i += 1
        elif e == "\r" and body[i + 1:i + 2] == "\n":
            i += 2
        elif e in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[e]
            i += 1
        elif e in "01234567":
            j = i
            while j < n and j < i + 3 and body[j] in "01234567":
                j += 1
            out.append(int(body[i:j], 8) & 0xFF)
            i = j
        elif e == "x":
            j = i + 1
            while j < n and body[j] in HEX:
                j += 1
            if j == i + 1:
                problems.append(f"{where}: \\x without hex digits")
            else:
                value = int(body[i + 1:j], 16)
                if value > 0xFF:
                    problems.append(f"{where}: \\x escape out of range")
                out.append(value & 0xFF)
            i = j
        elif e in "uU":
            size = 4 if e == "u" else 8
            digits = body[i + 1:i + 1 + size]
            if len(digits) != size or any(d not in HEX for d in digits):
                problems.append(f"{where}: malformed \\{e} escape")
                i += 1
            else:
                out += chr(int(digits, 16)).encode("utf-8", "surrogatepass")
                i += 1 + size
        else:
            out += e.encode("utf-8", "surrogateescape")
            i += 1
    return bytes(out)


def tokenize(text, path, problems):
    tokens = []
    i, n, line = 0, len(text), 1

    def skip_to(end_index):
        nonlocal i, line
        line += text.count("\n", i, end_index)
        i = end_index

    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[j:k].rstrip("\r").endswith("\\"):  # spliced onto the next line
                    j = k + 1
                    continue
                break
            skip_to(k)
        elif text.startswith("/*", i):
            k = text.find("*/", i + 2)
            skip_to(n if k < 0 else k + 2)
        elif c == '"':
            tokens.append(read_string(text, i, line, path, problems))
            skip_to(tokens[-1].value[1])
            tokens[-1].value = tokens[-1].value[0]
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            tokens.append(Token("chr", text[i:j + 1], line))
            skip_to(min(j + 1, n))
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            j = i + 1
            while j < n:
                d = text[j]
                if d in "eEpP" and j + 1 < n and text[j + 1] in "+-":
                    j += 2
                elif is_ident_char(d) or d == ".":
                    j += 1
                elif d == "'" and j + 1 < n and is_ident_char(text[j + 1]):
                    j += 2  # digit separator
                else:
                    break
            tokens.append(Token("num", text[i:j], line))
            i = j
        elif is_ident_char(c):
            j = i
            while j < n and is_ident_char(text[j]):
                j += 1
            word = text[i:j]
            if j < n and text[j] == '"' and (word in STRING_PREFIXES or word in RAW_PREFIXES):
                tok = read_string(text, i, line, path, problems, prefix_end=j,
                                  raw=word in RAW_PREFIXES)
                end = tok.value[1]
                tok.value = tok.value[0]
                tokens.append(tok)
                skip_to(end)
            elif j < n and text[j] == "'" and word in STRING_PREFIXES:
                i = j  # a prefixed character literal: read on from the quote
            else:
                tokens.append(Token("id", word, line))
                i = j
        elif text.startswith("::", i) or text.startswith("->", i):
            tokens.append(Token("punct", text[i:i + 2], line))
            i += 2
        else:
            tokens.append(Token("punct", c, line))
            i += 1
    return tokens


def read_string(text, start, line, path, problems, prefix_end=None, raw=False):
    """A string literal token whose value is (bytes, index after the literal)."""
    n = len(text)
    q = start if prefix_end is None else prefix_end  # the opening quote
    where = f"{path}:{line}"
    if raw:
        paren = text.find("(", q + 1)
        delim = text[q + 1:paren] if paren >= 0 else ""
        close = text.find(")" + delim + '"', paren + 1) if paren >= 0 else -1
        if paren < 0 or close < 0 or len(delim) > 16:
            problems.append(f"{where}: unterminated raw string")
            return Token("str", (b"", n), line)
        data = text[paren + 1:close].encode("utf-8", "surrogateescape")
        j = close + len(delim) + 2
    else:
        j = q + 1
        while j < n and text[j] != '"':
            if text[j] == "\\":
                j += 2
            elif text[j] == "\n":
                break
            else:
                j += 1
        if j >= n or text[j] != '"':
            problems.append(f"{where}: unterminated string")
            return Token("str", (b"", j), line)
        data = decode_escapes(text[q + 1:j], problems, where)
        j += 1
    while j < n and is_ident_char(text[j]):  # a user-defined suffix such as sv
        j += 1
    return Token("str", (data, j), line)


def extract(text, path, problems):
    """[(text, line, function)] of every translatable literal in one source file."""
    tokens = tokenize(text, path, problems)
    found = []
    for k, tok in enumerate(tokens):
        if tok.kind != "id" or tok.value not in NAMES:
            continue
        if k + 1 >= len(tokens) or tokens[k + 1].value != "(":
            continue
        prev = tokens[k - 1] if k > 0 else None
        if prev is not None and prev.kind == "punct" and prev.value in (".", "->"):
            continue  # a member of something else
        if prev is not None and prev.kind == "punct" and prev.value == "::":
            qualifier = tokens[k - 2] if k > 1 else None
            if qualifier is None or qualifier.kind != "id" or qualifier.value != "vortana":
                continue
        j = k + 2
        pieces = []
        while j < len(tokens) and tokens[j].kind == "str":
            pieces.append(tokens[j].value)
            j += 1
        if not pieces:
            continue  # a variable or a declaration
        where = f"{path}:{tok.line}"
        if j >= len(tokens) or tokens[j].value not in (",", ")"):
            problems.append(f"{where}: {tok.value}() is given a text built at run time; "
                            "translate the literal pieces instead")
            continue
        data = b"".join(pieces)
        try:
            decoded = data.decode("utf-8")
        except UnicodeDecodeError:
            problems.append(f"{where}: text is not valid UTF-8")
            decoded = data.decode("utf-8", "replace")
        found.append((decoded, tok.line, tok.value))
    return found


def scan_sources(src_dir, problems):
    """{text: [(where, function)]} over every source file under src_dir."""
    uses = {}
    base = os.path.dirname(os.path.abspath(src_dir))
    for dirpath, dirnames, files in os.walk(src_dir):
        dirnames.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, base)
            with open(path, encoding="utf-8", errors="surrogateescape") as f:
                text = f.read()
            for decoded, line, function in extract(text, rel, problems):
                uses.setdefault(decoded, []).append((f"{rel}:{line}", function))
    return uses


def load_catalogue(path, problems):
    """(entries dict, raw text) or (None, None) when the file is not one object of strings."""
    name = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        problems.append(f"{name}:1: cannot read the catalogue: {e}")
        return None, None
    duplicates = []

    def pairs(items):
        d = {}
        for key, value in items:
            if key in d:
                duplicates.append(key)
            d[key] = value
        return d

    try:
        data = json.loads(text, object_pairs_hook=pairs)
    except (ValueError, RecursionError) as e:
        line = getattr(e, "lineno", 1)
        problems.append(f"{name}:{line}: not valid JSON: {e}")
        return None, None
    if not isinstance(data, dict):
        problems.append(f"{name}:1: the catalogue must be one JSON object")
        return None, None
    for key in duplicates:
        problems.append(f"{name}:{key_line(text, key)}: entry {json.dumps(key, ensure_ascii=False)}"
                        " appears more than once")
    good = {}
    for key, value in data.items():
        if isinstance(value, str):
            good[key] = value
        elif (isinstance(value, dict) and sorted(value) == sorted(COUNTED_FORMS)
              and all(isinstance(v, str) for v in value.values())):
            good[key] = value
        else:
            problems.append(f"{name}:{key_line(text, key)}: the value of "
                            f"{json.dumps(key, ensure_ascii=False)} is not a text "
                            'nor a counted text {"one": ..., "other": ...}')
    return good, text


def key_line(text, key):
    for form in (json.dumps(key, ensure_ascii=False), json.dumps(key)):
        m = re.search(re.escape(form) + r"\s*:", text)
        if m:
            return text.count("\n", 0, m.start()) + 1
    return 1


def placeholders(text):
    return [m.group(1) for m in PLACEHOLDER.finditer(text) if m.group(1)]


def check(src_dir, catalogue_path):
    """(problems, number of texts checked)."""
    problems = []
    if not os.path.isdir(src_dir):
        return [f"{src_dir}: not a folder"], 0
    uses = scan_sources(src_dir, problems)
    catalogue, text = load_catalogue(catalogue_path, problems)
    if catalogue is None:
        return problems, len(uses)
    name = os.path.basename(catalogue_path)
    for source, places in uses.items():
        shown = json.dumps(source, ensure_ascii=False)
        if source not in catalogue:
            for where, _ in places:
                problems.append(f"{where}: no catalogue entry for {shown}")
            continue
        english = catalogue[source]
        forms = [english] if isinstance(english, str) else [english[f] for f in COUNTED_FORMS]
        formatted = [where for where, function in places if function in ("trf", "trn")]
        for form in forms:
            if formatted and placeholders(source) != placeholders(form):
                problems.append(f"{formatted[0]}: the English of {shown} has placeholders "
                                f"{placeholders(form)}, the source {placeholders(source)}")
                break
        by_trf = [where for where, function in places if function == "trf"]
        if by_trf and not isinstance(english, str):
            problems.append(f"{by_trf[0]}: {shown} is a counted text; fill it with trn, "
                            "which picks its form")
    for source in catalogue:
        if source not in uses:
            problems.append(f"{name}:{key_line(text, source)}: entry "
                            f"{json.dumps(source, ensure_ascii=False)} is used nowhere in the sources")
    return problems, len(uses)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    problems, count = check(argv[1], argv[2])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} catalogue problem(s)")
        return 1
    print(f"{count} translatable text(s) checked, each with its catalogue entry")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
