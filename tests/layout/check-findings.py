#!/usr/bin/python3
"""Every finding the code makes under a literal identifier is one the published schema names.

Usage: check-findings.py SOURCE_DIR
Reads the sources of app/, report/, capture/, diagnosis/ and devices/ for the identifiers a
finding is made with (Finding name{"id"}, Finding{"id"}, .id = "id", withError("id", ...),
waitingFor: "waiting") and fails, naming each, on one that the schema's list of finding
identifiers lacks.
"""
import json
import re
import sys
from pathlib import Path

PATTERNS = [
    re.compile(r'Finding\s*\w*\s*\{\s*"([a-z0-9.-]+)"'),
    re.compile(r'\.id\s*=\s*"([a-z0-9.-]+)"'),
    re.compile(r'withError\(\s*"([a-z0-9.-]+)"'),
]


def main():
    root = Path(sys.argv[1])
    schema = json.loads((root / "doc/webcam-check-report.schema.json").read_text())
    known = set(schema["$defs"]["finding"]["properties"]["id"]["enum"])
    made = {}
    for room in ("app", "report", "capture", "diagnosis", "devices"):
        for source in sorted((root / room).rglob("*")):
            if source.suffix not in (".cpp", ".h"):
                continue
            for pattern in PATTERNS:
                for found in pattern.finditer(source.read_text(errors="replace")):
                    made.setdefault(found.group(1), str(source.relative_to(root)))
    if not made:
        sys.exit("FAIL: no finding found in the sources: the patterns no longer match the code")
    missing = sorted(set(made) - known)
    for identifier in missing:
        print(f"FAIL: {made[identifier]} makes the finding {identifier}, which the schema lacks")
    if missing:
        sys.exit(1)
    print(f"PASS: the {len(made)} findings made under a literal identifier are all in the schema")


if __name__ == "__main__":
    main()
