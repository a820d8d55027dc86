#!/usr/bin/env python3
# Runs a command and sends it a signal the moment a line of its standard error matches a
# pattern; its standard error passes on whole, line by line. With --held PATTERN, the moment a
# line matches that pattern it says whether the command held a camera's node open in a way its
# own reads do not (without O_NONBLOCK: what a library left behind), from /proc/PID/fd.
# Usage: signal-on-line.py [--held PATTERN] SIGNAL PATTERN -- COMMAND [ARGS...]
#        (SIGNAL as TERM or INT)
import os
import re
import signal
import subprocess
import sys


def held(pid):
    """The descriptors of /dev/video* that `pid` holds without O_NONBLOCK."""
    found = []
    for fd in sorted(os.listdir(f"/proc/{pid}/fd"), key=int):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
            flags = next(int(line.split()[1], 8) for line in open(f"/proc/{pid}/fdinfo/{fd}")
                         if line.startswith("flags:"))
        except (OSError, StopIteration):
            continue
        if target.startswith("/dev/video") and not flags & os.O_NONBLOCK:
            found.append(f"fd {fd} on {target} (flags {flags:o})")
    return found


def main():
    arguments = sys.argv[1:]
    heldPattern = None
    if arguments[0] == "--held":
        heldPattern = re.compile(arguments[1])
        arguments = arguments[2:]
    name, pattern, separator, *command = arguments
    assert separator == "--" and command, __doc__
    wanted = re.compile(pattern)
    tool = subprocess.Popen(command, stderr=subprocess.PIPE)
    sent = False
    for raw in tool.stderr:
        sys.stderr.buffer.write(raw)
        sys.stderr.flush()
        line = raw.decode("utf-8", "replace")
        if heldPattern and heldPattern.search(line):
            heldPattern = None
            descriptors = held(tool.pid)
            print("signal-on-line: the tool held " +
                  (", ".join(descriptors) if descriptors else "no camera node open") +
                  " when it wrote that line", file=sys.stderr)
        if not sent and wanted.search(line):
            tool.send_signal(getattr(signal, "SIG" + name))
            sent = True
    status = tool.wait()
    status = 128 - status if status < 0 else status
    if not sent:
        print(f"signal-on-line: no line matched {pattern}", file=sys.stderr)
    sys.exit(status)


main()
