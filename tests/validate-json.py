#!/usr/bin/python3
# Checks JSON documents against a JSON Schema (Debian's python3-jsonschema).
# Usage: validate-json.py SCHEMA DOCUMENT...   Exit status 0 when every document is valid.
import json
import sys

import jsonschema

with open(sys.argv[1]) as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
status = 0
for path in sys.argv[2:]:
    with open(path) as f:
        document = json.load(f)
    for error in validator.iter_errors(document):
        status = 1
        where = "/".join(str(p) for p in error.absolute_path)
        print(f"{path}: {where}: {error.message}", file=sys.stderr)
sys.exit(status)
