#!/usr/bin/python3
# Checks JSON documents against a JSON Schema (Debian's python3-jsonschema), and more strictly
# than the published schema asks: every fact of a finding must be one its kind declares, so
# that a fact a check makes and the table of kinds leaves out fails the tests.
# Usage: validate-json.py SCHEMA DOCUMENT...   Exit status 0 when every document is valid.
import json
import sys

import jsonschema

with open(sys.argv[1]) as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

declared = {}
for entry in schema["$defs"]["finding"]["allOf"]:
    kind = entry["if"]["properties"]["id"]["const"]
    declared[kind] = set(entry["then"]["properties"]["facts"].get("properties", {}))


def findings(value):
    """Every finding in a document, wherever it sits."""
    if isinstance(value, dict):
        if {"id", "sentence", "facts"} <= value.keys() and isinstance(value["facts"], dict):
            yield value
        for item in value.values():
            yield from findings(item)
    elif isinstance(value, list):
        for item in value:
            yield from findings(item)


status = 0
for path in sys.argv[2:]:
    with open(path) as f:
        document = json.load(f)
    for error in validator.iter_errors(document):
        status = 1
        where = "/".join(str(p) for p in error.absolute_path)
        print(f"{path}: {where}: {error.message}", file=sys.stderr)
    for finding in findings(document):
        undeclared = set(finding["facts"]) - declared.get(finding["id"], set())
        if undeclared:
            status = 1
            print(f"{path}: {finding['id']}: facts its kind does not declare: "
                  f"{', '.join(sorted(undeclared))}", file=sys.stderr)
sys.exit(status)
