#!/usr/bin/env python3
"""korridon-map's structured reports hold up whatever the file names hold: the SARIF logs of
check and normalize --check validate against the SARIF 2.1.0 schema (python3-jsonschema), every
report is strict UTF-8 JSON, and each location leads back to the file it names.

    report_schema_test.py KORRIDON_MAP SARIF_SCHEMA
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

import jsonschema

tool, schema_path = os.path.abspath(sys.argv[1]), sys.argv[2]
schema = json.load(open(schema_path, encoding="utf-8"))
validator = jsonschema.Draft4Validator(schema)
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text, file=sys.stderr)


# Names that break a format that forgets to escape: quotes, backslashes, line ends, bytes that are
# not UTF-8, a leading '-', and the characters that URIs and workflow commands give meaning to.
NAMES = [
    b'quote".txt',
    b"back\\slash.txt",
    b"new\nline.txt",
    b"cr\rreturn.txt",
    b"\xe9t\xe9.txt",
    b"-dash.txt",
    b"spa ce%25.txt",
    b",:colon.txt",
    b"#hash?.txt",
    "sub/\u00fc.txt".encode(),
]
# A line with a two-byte character before the lower-case 'p': byte column 3, UTF-16 column 2.
WIDE = "sub/\u00fc.txt".encode()

with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as elsewhere:
    root_b = os.fsencode(os.path.realpath(root))
    os.mkdir(os.path.join(root_b, b"sub"))
    for name in NAMES:
        with open(os.path.join(root_b, name), "wb") as f:
            f.write("\u00e9p\r\n".encode() if name == WIDE else b"p\r\n")
    # A team's rules, taken for the files below the root: findings about a file as a whole and
    # at cells, with and without a byte of their own; their rules listed beside the built-in ones.
    with open(os.path.join(root_b, b"korridon.toml"), "w", encoding="utf-8") as f:
        f.write('[[rule]]\nname = "two-players"\ntype = "count"\nkinds = "P"\nexactly = 2\n'
                'message = "two P, one a player"\nseverity = "error"\n'
                'help = "Place a second P."\n'
                '[[rule]]\nname = "walls"\ntype = "border"\nkinds = "#"\n'
                'message = "a wall all round \u00e9"\n')
    outside = os.fsencode(os.path.realpath(elsewhere)) + b"/out side.txt"
    with open(outside, "wb") as f:
        f.write(b"PP")
    operands = NAMES + [outside, b"missing.txt"]

    def run(*args):
        done = subprocess.run([tool, *args, "--", *operands], cwd=root_b, capture_output=True)
        try:
            text = done.stdout.decode("utf-8", errors="strict")
        except UnicodeDecodeError as e:
            fail(f"{args}: output is not UTF-8: {e}")
            return done.returncode, None
        try:
            return done.returncode, json.loads(text)
        except json.JSONDecodeError as e:
            fail(f"{args}: output is not JSON: {e}")
            return done.returncode, None

    def check_sarif(args, log):
        errors = sorted(validator.iter_errors(log), key=str)
        for error in errors[:5]:
            fail(f"{args}: {error.message} at {list(error.absolute_path)}")
        run0 = log["runs"][0]
        base = run0["originalUriBaseIds"]["%SRCROOT%"]["uri"]
        if base != "file://" + urllib.parse.quote(root_b + b"/"):
            fail(f"{args}: %SRCROOT% is {base}")
        if run0.get("columnKind") != "utf16CodeUnits":
            fail(f"{args}: columnKind is {run0.get('columnKind')}")
        rules = run0["tool"]["driver"]["rules"]
        ids = [rule["id"] for rule in rules]
        if args == "check" and ids[-2:] != ["two-players", "walls"]:
            fail(f"{args}: the team's rules are not listed after the built-in ones: {ids}")
        if args == "check" and not {"two-players", "walls"} <= {r["ruleId"] for r in run0["results"]}:
            fail(f"{args}: no results of the team's rules")
        # What code scanning shows of a rule: each has its descriptions and its help.
        for rule in rules:
            for key in ("shortDescription", "fullDescription", "help"):
                if not rule.get(key, {}).get("text"):
                    fail(f"{args}: rule {rule['id']} has no {key}")
        named = set()
        for result in run0["results"]:
            if rules[result["ruleIndex"]]["id"] != result["ruleId"]:
                fail(f"{args}: ruleIndex {result['ruleIndex']} is not {result['ruleId']}")
            where = result["locations"][0]["physicalLocation"]
            if where.get("region", {}).get("startLine", 0) < 1:
                fail(f"{args}: a result without a line, which code scanning cannot place")
            uri = where["artifactLocation"]["uri"]
            if not re.fullmatch(r"(file://)?[A-Za-z0-9._~/%-]*", uri):
                fail(f"{args}: URI not percent-encoded: {uri}")
            if where["artifactLocation"].get("uriBaseId") == "%SRCROOT%":
                name = urllib.parse.unquote_to_bytes(uri)
            else:
                name = urllib.parse.unquote_to_bytes(uri.removeprefix("file://"))
            named.add(name)
            region = where["region"]
            if region.get("endLine") != region["startLine"]:
                fail(f"{args}: region {region} does not end on its line")
            if region.get("endColumn", 0) < region.get("startColumn", 0):
                fail(f"{args}: region {region} ends before it starts")
            if name == WIDE and result["ruleId"] == "lower-case":
                if (region["startColumn"], region["endColumn"]) != (2, 3):
                    fail(f"{args}: UTF-16 columns {region}, not 2 to 3")
            if not result.get("partialFingerprints", {}).get("korridonFinding/v1"):
                fail(f"{args}: a result without its partial fingerprint")
        if named != set(NAMES) | {outside, b"missing.txt"}:
            fail(f"{args}: the results name {sorted(named)}")

    status, log = run("check", "--format=sarif")
    if status != 2:
        fail(f"check --format=sarif exited {status}, not 2")
    if log is not None:
        check_sarif("check", log)
        # The partial fingerprints are GitLab's fingerprints of the same findings, in the same
        # order, so an alert and a code-quality issue of one finding keep one identity.
        status, issues = run("check", "--format=gitlab")
        results = log["runs"][0]["results"]
        if issues is not None and [r["partialFingerprints"]["korridonFinding/v1"]
                                   for r in results] != [i["fingerprint"] for i in issues]:
            fail("sarif: the partial fingerprints are not GitLab's fingerprints")
    status, log = run("normalize", "--check", "--format=sarif")
    if status != 2:
        fail(f"normalize --check --format=sarif exited {status}, not 2")
    if log is not None:
        check_sarif("normalize --check", log)

    # The JSON report: the readable name, and the bytes where the name is not UTF-8.
    status, report = run("check", "--format=json")
    if report is not None:
        named = set()
        for finding in report["findings"]:
            if "file_bytes" in finding:
                named.add(urllib.parse.unquote_to_bytes(finding["file_bytes"]))
            else:
                named.add(finding["file"].encode())
        if named != set(operands):
            fail(f"json: the findings name {sorted(named)}")
    # GitLab's report: paths relative to the working folder, or absolute outside it.
    status, report = run("check", "--format=gitlab")
    if report is not None:
        paths = {issue["location"]["path"] for issue in report}
        expected = {n.decode(errors="replace") for n in operands}
        if paths != expected:
            fail(f"gitlab: the issues name {sorted(paths)}")
        if len({issue["fingerprint"] for issue in report}) != len(report):
            fail("gitlab: two issues share a fingerprint")

sys.exit(1 if failures else 0)
