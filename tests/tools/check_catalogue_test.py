#!/usr/bin/env python3
"""Shows that the catalogue check extracts the texts the program sees and catches missing,
unused and malformed entries."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "catalogue_fixture")
SRC = os.path.join(FIXTURE, "src")
CHECKER = os.path.join(HERE, "check_catalogue.py")
sys.path.insert(0, HERE)
import check_catalogue  # noqa: E402

failures = []


def expect(name, condition, detail=""):
    if not condition:
        failures.append(f"FAIL {name}: {detail}")


def run(src, catalogue):
    p = subprocess.run([sys.executable, CHECKER, src, catalogue], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def temp_file(text, suffix=".json", folder=None):
    fd, path = tempfile.mkstemp(suffix=suffix, dir=folder)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def test_extraction():
    problems = []
    uses = check_catalogue.scan_sources(SRC, problems)
    expected = {
        "Yeni oyun", "Satır 1\nSatır 2", '"Vega" \\ Aç\t', "Kalan süre", "ü1", "a\\nb",
        "%d gemi, %s", "Tırnaktan sonra", "Kruvazör", "Avcı",
    }
    got = set(uses)
    expect("extraction: decoded escapes, joined literals, no comments or look-alikes",
           got == expected, f"extra {got - expected}, missing {expected - got}")
    expect("extraction: no problems in the fixture", not problems, problems)
    expect("extraction: line of a joined literal is its call",
           uses.get("Kalan süre", [("", "")])[0][0] == "src/screens/menu.cpp:21",
           uses.get("Kalan süre"))


def test_cli_on_fixture():
    rc, out = run(SRC, os.path.join(FIXTURE, "en.json"))
    expect("matching catalogue passes", rc == 0 and "10 translatable" in out, out)

    rc, out = run(SRC, os.path.join(FIXTURE, "en_missing.json"))
    expect("missing entry fails naming text and place",
           rc == 1 and 'src/names.hpp:8: no catalogue entry for "Avcı"' in out, out)

    rc, out = run(SRC, os.path.join(FIXTURE, "en_unused.json"))
    expect("unused entry fails naming it and its line",
           rc == 1 and 'en_unused.json:12: entry "Eski metin" is used nowhere' in out, out)


def test_bad_catalogues():
    with open(os.path.join(FIXTURE, "en.json"), encoding="utf-8") as f:
        good = json.load(f)
    with_number = dict(good, **{"Yeni oyun": 3})
    duplicated = json.dumps(good, ensure_ascii=False)[:-1] + ', "Avcı": "Hunter"}'
    cases = [
        ("not an object", "[]", "one JSON object"),
        ("malformed", '{"Yeni oyun": ', "not valid JSON"),
        ("value not a text", json.dumps(with_number), "is not a text"),
        ("repeated entry", duplicated, "more than once"),
    ]
    for name, text, message in cases:
        path = temp_file(text)
        try:
            rc, out = run(SRC, path)
        finally:
            os.remove(path)
        expect(f"bad catalogue: {name}", rc == 1 and message in out, out)
    rc, out = run(SRC, os.path.join(FIXTURE, "absent.json"))
    expect("absent catalogue fails", rc == 1, out)


def test_faults_in_sources():
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        os.makedirs(src)
        temp_file('std::string a(std::string n) { return tr("Gemi: " + n); }\n'
                  'std::string b(int n) { return trf("%d gemi", n); }\n'
                  'std::string c() { return tr("%50 indirim"); }\n', ".cpp", src)
        catalogue = temp_file(json.dumps({"%d gemi": "%s ships, %d crews",
                                          "%50 indirim": "50% off"}), ".json", root)
        rc, out = run(src, catalogue)
        expect("text built at run time is reported", "built at run time" in out, out)
        expect("trf placeholders that differ are reported",
               "has placeholders ['s', 'd'], the source ['d']" in out, out)
        expect("placeholders of a plain tr text are not compared", "indirim" not in out, out)
        expect("faults fail the check", rc == 1, out)


def test_counted_texts():
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        os.makedirs(src)
        temp_file('std::string a(int n) { return trn("%d gemi", n, n) + trn("İşçi", n); }\n'
                  'std::string b(int n) { return trn("%d köy", n, n); }\n'
                  'std::string c(int n) { return trf("%d ada", n); }\n'
                  'std::string d() { return tr("Asker"); }\n', ".cpp", src)
        good = {"%d gemi": {"one": "%d ship", "other": "%d ships"},
                "İşçi": {"other": "Workers", "one": "Worker"},
                "%d köy": {"one": "%d village", "other": "villages"},
                "%d ada": {"one": "%d island", "other": "%d islands"},
                "Asker": {"one": "Soldier", "other": "Soldiers"}}
        rc, out = run(src, temp_file(json.dumps(good), ".json", root))
        expect("trn texts are found", "no catalogue entry" not in out, out)
        expect("a counted form with other placeholders is reported",
               "the English of \"%d köy\" has placeholders []" in out, out)
        expect("a counted text filled by trf is reported",
               '"%d ada" is a counted text; fill it with trn' in out, out)
        expect("sound counted texts pass",
               "gemi" not in out and "İşçi" not in out and "Asker" not in out, out)
        expect("faults fail the check", rc == 1, out)

        for name, value in [("one form only", {"one": "Soldier"}),
                            ("a third form", {"one": "a", "other": "b", "few": "c"}),
                            ("a form not a text", {"one": 1, "other": "b"})]:
            rc, out = run(src, temp_file(json.dumps(dict(good, Asker=value)), ".json", root))
            expect(f"bad counted text: {name}", rc == 1 and "is not a text" in out, out)


def main():
    for test in (test_extraction, test_cli_on_fixture, test_bad_catalogues,
                 test_faults_in_sources, test_counted_texts):
        test()
    for f in failures:
        print(f)
    print("catalogue checker:", "FAILED" if failures else "all cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
