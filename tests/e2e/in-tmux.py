#!/usr/bin/env python3
"""Runs a command in tmux, its standard error a terminal 40 columns wide, then 80 from the moment
the terminal shows a line that matches PATTERN (widened, not narrowed: a terminal that narrows
rewraps the line under way into rows a program cannot know of); watches the terminal as it runs and says how many
progress rows it showed at once (a line written over itself must stay one row, however narrow).
Its standard output goes to a file, passed on whole as this script's own; the terminal's text, its
wrapped lines joined, goes to standard error once the command ended, then what was seen.

Usage: in-tmux.py PATTERN -- COMMAND [ARGS...]   (exit status: the command's)
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

NARROW, WIDE, ROWS = 40, 80, 50
# The progress line of the long read, whole ("long read 3.0 s of 45.0 s: ...") or brief
# ("3.0 s/45.0 s: ..."), however it was cut.
PROGRESS = re.compile(r"^webcam-check: (long read [0-9]|[0-9.]+ s/)")
SILENT = re.compile(r"no frame for ([0-9]+) s")


def main():
    pattern, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    wanted = re.compile(pattern)
    folder = tempfile.mkdtemp(prefix="in-tmux.")
    socket, output, status = (os.path.join(folder, name) for name in ("socket", "out", "status"))
    config = os.path.join(folder, "tmux.conf")
    with open(config, "w") as file:
        file.write("set -g remain-on-exit on\n"
                   "set -g history-limit 20000\nset -g status off\n")

    def tmux(*arguments, check=True):
        return subprocess.run(["tmux", "-S", socket, "-f", config, *arguments], check=check,
                              capture_output=True, text=True).stdout

    line = (" ".join(shlex.quote(word) for word in command) + " > " + shlex.quote(output) +
            "; echo $? > " + shlex.quote(status))
    tmux("new-session", "-d", "-s", "run", "-x", str(NARROW), "-y", str(ROWS),
         "env", "TERM=tmux-256color", "sh", "-c", line)
    width, resized = NARROW, False
    seen = {WIDE: 0, NARROW: 0}  # captures that showed the progress
    lines = {WIDE: set(), NARROW: set()}  # the different progress lines seen
    most = 0
    silent = set()
    while True:
        # One call a look, the pane's rows and then whether its command ended: a busy machine
        # starts few programs a second.
        *rows, dead = tmux("capture-pane", "-p", "-t", "run", ";", "display-message", "-p", "-t",
                           "run", "#{pane_dead}", check=False).splitlines() or [""]
        progress = [row for row in rows if PROGRESS.match(row)]
        most = max(most, len(progress))
        if progress:
            seen[width] += 1
            lines[width].update(progress)
            for row in progress:
                silent.update(SILENT.findall(row))
        if not resized and any(wanted.search(row) for row in rows):
            tmux("resize-window", "-t", "run", "-x", str(WIDE), "-y", str(ROWS))
            width, resized = WIDE, True
        if dead.strip() in ("1", ""):
            break
        time.sleep(0.05)
    text = tmux("capture-pane", "-p", "-J", "-S", "-", "-E", "-", "-t", "run", check=False)
    tmux("kill-server", check=False)
    # The terminal's rows as written, without tmux's own note that the command ended.
    kept = [row.rstrip() for row in text.splitlines() if not row.startswith("Pane is dead")]
    sys.stderr.write("\n".join(kept).strip("\n") + "\n")
    print(f"in-tmux: at most {most} progress row{'s' if most != 1 else ''} at once; at "
          f"{NARROW} columns {seen[NARROW]} captures showed {len(lines[NARROW])} different "
          f"lines, at {WIDE} {seen[WIDE]} showed {len(lines[WIDE])}; {len(silent)} "
          f"different second{'s' if len(silent) != 1 else ''} without a frame counted",
          file=sys.stderr)
    with open(output, "rb") as file:
        sys.stdout.buffer.write(file.read())
    with open(status) as file:
        sys.exit(int(file.read().strip() or 1))


main()
