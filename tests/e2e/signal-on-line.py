#!/usr/bin/env python3
# Runs a command and sends it a signal the moment a line of its standard error matches a
# pattern; its standard error passes on whole, line by line.
# Usage: signal-on-line.py SIGNAL PATTERN -- COMMAND [ARGS...]   (SIGNAL as TERM or INT)
import re
import signal
import subprocess
import sys


def main():
    name, pattern, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    wanted = re.compile(pattern)
    tool = subprocess.Popen(command, stderr=subprocess.PIPE)
    sent = False
    for raw in tool.stderr:
        sys.stderr.buffer.write(raw)
        sys.stderr.flush()
        if not sent and wanted.search(raw.decode("utf-8", "replace")):
            tool.send_signal(getattr(signal, "SIG" + name))
            sent = True
    status = tool.wait()
    status = 128 - status if status < 0 else status
    if not sent:
        print(f"signal-on-line: no line matched {pattern}", file=sys.stderr)
    sys.exit(status)


main()
