#!/usr/bin/env python3
"""Validates what every idehost command prints with --json against the JSON Schema
host/cli/idehost.schema.json, failures and usage errors included.

usage: cli_schema_test.py IDEHOST SCHEMA

Each row of RUNS is one command line, the exit code it must end with, whether it
prints one document (doc), one document a line (lines) or, for serve, one document once
it listens (it is stopped then with SIGTERM), and for design and serve the files its
folder holds besides a plain form file Unit1.dfm. Every kind the schema knows
must be printed by some row, so a new kind comes with its runs.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

import jsonschema

# {DIR}: a fresh empty folder for the run.
RUNS = [
    (["--json"], 0, "doc"),
    (["load", "--trace", "--json"], 0, "doc"),
    (["load", "--no-project-group", "--json"], 0, "doc"),
    (["report", "--json"], 0, "doc"),
    (["report", "--personality", "delphi", "--json"], 0, "doc"),
    (["report", "--personality", "cbuilder", "--language", "de", "--json"], 0, "doc"),
    (["report", "--pictures", "{DIR}", "--json"], 0, "doc"),
    (["new", "LumoListview TaskPanel", "--project", "{DIR}", "--json"], 0, "doc"),
    (["new", "LumoTaskPanel C++Builder Form", "--personality", "cbuilder", "--project", "{DIR}",
      "--no-project-group", "--json"], 0, "doc"),
    (["help", "--json"], 0, "doc"),
    (["help", "new", "--json"], 0, "doc"),
    (["--version", "--json"], 0, "doc"),
    (["serve", "{DIR}/Unit1.dfm", "--port", "0", "--json"], 0, "serve"),
    (["design", "{DIR}/Unit1.dfm", "--script", "{DIR}/steps.txt", "--json"], 0, "lines",
     {"steps.txt": "design"}),
    (["design", "{DIR}/Unit1.dfm", "--script", "{DIR}/steps.txt", "--save", "--json"], 0, "lines",
     {"steps.txt": "drop TLumoListview\n"}),
    (["design", "{DIR}/Unit1.dfm", "--script", "{DIR}/steps.txt", "--pictures", "{DIR}/pics",
      "--json"], 0, "lines", {"steps.txt": "drop TLumoListview\ndblclick LumoListview1\n"}),
    # failures
    (["design", "{DIR}/Unit1.dfm", "--script", "{DIR}/steps.txt", "--json"], 1, "lines",
     {"steps.txt": "drop TLumoListview\nselect Nothing1\n"}),
    (["design", "{DIR}/Missing.dfm", "--json"], 1, "doc"),
    (["serve", "{DIR}/Missing.dfm", "--json"], 1, "doc"),
    (["/no/such/libX.so", "--json"], 1, "doc"),
    (["new", "No Such Wizard", "--project", "{DIR}", "--json"], 1, "doc"),
    (["new", "LumoListview TaskPanel", "--unit", "begin", "--project", "{DIR}", "--json"], 1, "doc"),
    # usage errors
    (["frob", "--json"], 2, "doc"),
    (["report", "/no/such.so", "--json"], 2, "doc"),
    (["report", "--trace", "--json"], 2, "doc"),
    (["serve", "{DIR}/Unit1.dfm", "--port", "http", "--json"], 2, "doc"),
]


FORM = "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n"

# A design script whose steps print every kind of change.
DESIGN = """drop TImageList
set Width 2
set Height 2
set ImageData FFFF0000FFFF0000FFFF0000FFFF0000
drop TLumoListview
pick Images ImageList1
inspect
values Align
dblclick LumoListview1
editor add
editor add
editor select 0,1
select LumoListview1.Groups[0]
ellipsis Items
select LumoListview1
ellipsis Groups
editor type a
editor key Delete
editor close
show
save
delete ImageList1
close-designer
"""


def serve(argv):
    """Runs idehost serve until it has printed its document, then stops it with SIGTERM."""
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out = ""
    try:
        for line in child.stdout:
            out += line
            try:
                json.loads(out)
                break
            except json.JSONDecodeError:
                continue
    finally:
        child.send_signal(signal.SIGTERM)
        rest, err = child.communicate(timeout=60)
    return subprocess.CompletedProcess(argv, child.returncode, out + rest, err)


def documents(out, mode):
    if mode in ("doc", "serve"):
        return [json.loads(out)]
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def explain(schema, doc):
    """What is wrong with a document, against the definition of its own kind."""
    kind = doc.get("kind") if isinstance(doc, dict) else None
    if kind not in schema["$defs"]:
        return [f"document of unknown kind {kind!r}"]
    own = {"$schema": schema["$schema"], "$defs": schema["$defs"], "$ref": f"#/$defs/{kind}"}
    errors = sorted(jsonschema.Draft202012Validator(own).iter_errors(doc), key=lambda e: list(e.path))
    return [f"{'/'.join(map(str, e.path)) or '(top)'}: {e.message}" for e in errors] or ["invalid"]


def main():
    idehost, schema_file = sys.argv[1], sys.argv[2]
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    kinds = {ref["$ref"].rsplit("/", 1)[1] for ref in schema["oneOf"]}

    failures = []
    seen = set()
    for args, code, mode, *files in RUNS:
        with tempfile.TemporaryDirectory(prefix="idehost-schema-") as folder:
            # A run of design gets a form file and the files it names.
            made = ({"Unit1.dfm": FORM, **(files[0] if files else {})}
                    if args[0] in ("design", "serve") else {})
            for file, text in made.items():
                with open(os.path.join(folder, file), "w", encoding="utf-8", newline="") as f:
                    f.write(DESIGN if text == "design" else text)
            argv = [a.replace("{DIR}", folder) for a in args]
            if mode == "serve":
                r = serve([idehost] + argv)
            else:
                r = subprocess.run([idehost] + argv, capture_output=True, text=True, timeout=120)
        name = " ".join(args)
        if r.returncode != code:
            failures.append(f"{name}: exit code {r.returncode}, expected {code}: {r.stderr}")
            continue
        try:
            docs = documents(r.stdout, mode)
        except json.JSONDecodeError as e:
            failures.append(f"{name}: not JSON ({e}): {r.stdout[:200]!r}")
            continue
        for doc in docs:
            if not validator.is_valid(doc):
                failures.extend(f"{name}: {problem}" for problem in explain(schema, doc))
            seen.add(doc.get("kind"))
            if doc.get("kind") == "error" and doc.get("exitCode") != code:
                failures.append(f"{name}: exitCode {doc.get('exitCode')} in the document, "
                                f"{code} from the process")
        if code != 0 and docs[-1].get("kind") != "error":
            failures.append(f"{name}: failed without an error document")

    for kind in sorted(kinds - seen):
        failures.append(f"no run prints a document of kind {kind!r}")
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(RUNS)} runs, kinds {sorted(seen)}: {'FAILED' if failures else 'ok'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
