#!/usr/bin/env python3
# Runs a command and sends it a signal once it has taken a number of frames from a V4L2 node and
# then none for a while: the signal comes while its read waits for a frame through a stall. The
# frames taken are the kernel's trace events of capture buffers dequeued on the node
# (frames-taken.py), however slowly the command reads.
# Usage: signal-in-stall.py NODE FRAMES QUIET_SECONDS SIGNAL -- COMMAND [ARGS...]
import importlib.util
import os
import select
import signal
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("frames_taken", os.path.join(here, "frames-taken.py"))
# frames-taken.py runs its main on import unless asked not to: its functions alone are wanted.
source = open(spec.origin).read().replace("sys.exit(main())", "")
framesTaken = {}
exec(compile(source, spec.origin, "exec"), framesTaken)


def main():
    node, frames, quiet, name, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    frames, quiet = int(frames), float(quiet)
    pipe = framesTaken["watchDequeues"](node)
    tool = subprocess.Popen(command)
    ended = os.pidfd_open(tool.pid)
    taken = framesTaken["countDequeues"](pipe, frames, ended)
    # Then no frame for `quiet` seconds: the poll's time without a dequeue is the stall's own.
    watch = select.poll()
    watch.register(pipe, select.POLLIN)
    watch.register(ended, select.POLLIN)
    sent = False
    while taken >= frames and not sent:
        ready = {fd for fd, _ in watch.poll(int(quiet * 1000))}
        if ended in ready:
            break
        if not ready:
            tool.send_signal(getattr(signal, "SIG" + name))
            sent = True
            print(f"signal-in-stall: sent SIG{name} after {quiet:g} s without a frame",
                  file=sys.stderr)
            break
        try:
            os.read(pipe, 65536)
        except BlockingIOError:
            pass
    status = tool.wait()
    framesTaken["write"](framesTaken["EVENT"] + "/enable", "0")
    if not sent:
        print("signal-in-stall: no stall came", file=sys.stderr)
    sys.exit(128 - status if status < 0 else status)


main()
