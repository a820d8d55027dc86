#!/usr/bin/env python3
"""Checks the code's rooms from its #include lines: no two units (a source with its header)
include each other in a circle, no room includes one above it, and no file in capture/ or
report/ themselves is told apart by a platform's suffix (the build picks a platform's folder).
Usage: check-includes.py [SOURCE_DIR]; prints each fault and exits 1 when there is one."""
import os
import re
import sys

# Lowest first: a room may include its own and those below it.
ROOMS = ["devices", "diagnosis", "capture", "report", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def unit_of(path):
    return os.path.splitext(path)[0]


def sources(root):
    for room in ROOMS:
        for folder, _, names in os.walk(os.path.join(root, room)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def circles(edges):
    """Strongly connected sets of more than one unit (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in edges.get(node, ()):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def faults(root):
    edges, problems = {}, []
    for path in sorted(sources(root)):
        room = path.split(os.sep)[0]
        with open(os.path.join(root, path), encoding="utf-8") as source:
            included = INCLUDE.findall(source.read())
        for header in included:
            target_room = header.split("/")[0]
            if target_room not in ROOMS:
                continue
            if ROOMS.index(target_room) > ROOMS.index(room):
                problems.append(f"{path} includes {header}, a room above its own")
            if unit_of(header) != unit_of(path):
                edges.setdefault(unit_of(path), set()).add(unit_of(header))
        folder, name = os.path.split(path)
        if folder in ("capture", "report") and re.search(r"(Linux|Windows)\.(h|cpp)$", name):
            problems.append(f"{path} names its platform: it belongs in the platform's folder")
    for group in circles(edges):
        problems.append("include each other in a circle: " + ", ".join(group))
    return problems


if __name__ == "__main__":
    found = faults(sys.argv[1] if len(sys.argv) > 1 else ".")
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
