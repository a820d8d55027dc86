#!/usr/bin/env python3
# Runs a command and sends it a signal once a line of its standard error matched PATTERN, it
# took a number of frames from a V4L2 node after that, and then none for a while: the signal comes
# while its read waits for a frame through a stall. The frames taken are the kernel's trace
# events of capture buffers dequeued on the node (frames-taken.py), however slowly the command
# reads; its standard error passes on whole.
# Usage: signal-in-stall.py NODE PATTERN FRAMES QUIET_SECONDS SIGNAL -- COMMAND [ARGS...]
import importlib.util
import os
import re
import select
import signal
import subprocess
import sys
import threading

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("frames_taken", os.path.join(here, "frames-taken.py"))
# frames-taken.py runs its main on import unless asked not to: its functions alone are wanted.
source = open(spec.origin).read().replace("sys.exit(main())", "")
framesTaken = {}
exec(compile(source, spec.origin, "exec"), framesTaken)


def main():
    node, pattern, frames, quiet, name, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    frames, quiet = int(frames), float(quiet)
    wanted = re.compile(pattern)
    pipe = framesTaken["watchDequeues"](node)
    tool = subprocess.Popen(command, stderr=subprocess.PIPE)
    seen = threading.Event()

    def passOn():
        for raw in tool.stderr:
            sys.stderr.buffer.write(raw)
            sys.stderr.flush()
            if wanted.search(raw.decode("utf-8", "replace")):
                seen.set()
        seen.set()

    threading.Thread(target=passOn, daemon=True).start()
    ended = os.pidfd_open(tool.pid)
    watch = select.poll()
    watch.register(pipe, select.POLLIN)
    watch.register(ended, select.POLLIN)
    # Frames taken since the line; then, once there are enough, a wait without any.
    taken, sent = 0, False
    while not sent:
        ready = {fd for fd, _ in watch.poll(int(quiet * 1000))}
        if ended in ready:
            break
        if not ready and seen.is_set() and taken >= frames:
            tool.send_signal(getattr(signal, "SIG" + name))
            sent = True
            print(f"signal-in-stall: sent SIG{name} after {quiet:g} s without a frame",
                  file=sys.stderr)
            break
        try:
            data = os.read(pipe, 65536)
        except BlockingIOError:
            continue
        if seen.is_set():
            taken += data.count(b"v4l2_dqbuf:")
    status = tool.wait()
    framesTaken["write"](framesTaken["EVENT"] + "/enable", "0")
    if not sent:
        print("signal-in-stall: no stall came", file=sys.stderr)
    sys.exit(128 - status if status < 0 else status)


main()
