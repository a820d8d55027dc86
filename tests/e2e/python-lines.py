#!/usr/bin/python3
"""Every Python line the tool wrote parses: the code after "in Python: " on each line of its
standard error, to the next "in C++: " or the line's end, as the page puts it in a block.

Usage: python-lines.py STDERR_FILE   (exit status 1, with the lines, when one does not parse)
"""
import ast
import sys


def python_of(line):
    at = line.find("in Python: ")
    if at < 0:
        return None
    code = line[at + len("in Python: "):]
    cpp = code.find("in C++: ")
    if cpp >= 0:
        code = code[:cpp]
    return code.rstrip(" ").rstrip(";")


failed = 0
for line in open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines():
    code = python_of(line)
    if code is None:
        continue
    try:
        ast.parse(code)
    except SyntaxError as error:
        failed += 1
        print(f"FAIL: a Python line of standard error does not parse ({error.msg}): {code}")
sys.exit(1 if failed else 0)
