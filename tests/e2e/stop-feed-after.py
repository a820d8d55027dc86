#!/usr/bin/env python3
# Runs a command and stops the program feeding a virtual camera once the command has taken a
# number of frames from it. Each frame taken is the kernel's trace event of a capture buffer
# dequeued on the node, so the count is the reader's own, however slowly it reads.
# Usage: stop-feed-after.py NODE FRAMES PIDFILE -- COMMAND [ARGS...]
#   PIDFILE holds the feed's process ID; it gets SIGTERM.
import os
import select
import signal
import subprocess
import sys

TRACING = "/sys/kernel/tracing"
EVENT = TRACING + "/events/v4l2/v4l2_dqbuf"
V4L2_BUF_TYPE_VIDEO_CAPTURE = 1


def write(path, text):
    with open(path, "w") as file:
        file.write(text)


def main():
    node, frames, pidfile, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    if not os.path.isdir(EVENT):
        subprocess.run(["mount", "-t", "tracefs", "nodev", TRACING], check=True)
    minor = os.minor(os.stat(node).st_rdev)
    write(EVENT + "/filter", f"minor == {minor} && type == {V4L2_BUF_TYPE_VIDEO_CAPTURE}")
    write(EVENT + "/enable", "1")
    pipe = os.open(TRACING + "/trace_pipe", os.O_RDONLY | os.O_NONBLOCK)
    tool = subprocess.Popen(command)
    ended = os.pidfd_open(tool.pid)
    watch = select.poll()
    watch.register(pipe, select.POLLIN)
    watch.register(ended, select.POLLIN)
    taken, pending = 0, b""
    while taken < int(frames):
        ready = {fd for fd, _ in watch.poll()}
        if ended in ready:
            break
        try:
            pending += os.read(pipe, 65536)
        except BlockingIOError:
            continue
        *lines, pending = pending.split(b"\n")
        taken += sum(1 for line in lines if b"v4l2_dqbuf:" in line)
    if taken >= int(frames):
        with open(pidfile) as file:
            os.kill(int(file.read()), signal.SIGTERM)
        print(f"stopped the feed after the reader took {taken} frames", file=sys.stderr)
    status = tool.wait()
    write(EVENT + "/enable", "0")
    sys.exit(128 - status if status < 0 else status)


main()
