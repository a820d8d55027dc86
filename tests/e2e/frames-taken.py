#!/usr/bin/env python3
# Waits until some program has taken a number of frames from a V4L2 node; with a command, runs
# it and then stops the program feeding a virtual camera. Each frame taken is the kernel's
# trace event of a capture buffer dequeued on the node, so the count is the reader's own,
# however slowly it reads.
# Usage: frames-taken.py NODE FRAMES
#        frames-taken.py NODE FRAMES --stop PIDFILE -- COMMAND [ARGS...]
#   PIDFILE holds the feed's process ID; it gets SIGTERM once COMMAND took FRAMES frames.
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


def watchDequeues(node):
    """The trace pipe, reporting each capture buffer dequeued on `node` from now on."""
    if not os.path.isdir(EVENT):
        subprocess.run(["mount", "-t", "tracefs", "nodev", TRACING], check=True)
    minor = os.minor(os.stat(node).st_rdev)
    write(EVENT + "/filter", f"minor == {minor} && type == {V4L2_BUF_TYPE_VIDEO_CAPTURE}")
    write(EVENT + "/enable", "1")
    return os.open(TRACING + "/trace_pipe", os.O_RDONLY | os.O_NONBLOCK)


def countDequeues(pipe, frames, ended=None):
    """Counts dequeues until `frames`, or until `ended` (a process's pidfd) is readable."""
    watch = select.poll()
    watch.register(pipe, select.POLLIN)
    if ended is not None:
        watch.register(ended, select.POLLIN)
    taken, pending = 0, b""
    while taken < frames:
        ready = {fd for fd, _ in watch.poll()}
        if ended in ready:
            break
        try:
            pending += os.read(pipe, 65536)
        except BlockingIOError:
            continue
        *lines, pending = pending.split(b"\n")
        taken += sum(1 for line in lines if b"v4l2_dqbuf:" in line)
    return taken


def main():
    node, frames, *rest = sys.argv[1:]
    frames = int(frames)
    pipe = watchDequeues(node)
    if not rest:
        countDequeues(pipe, frames)
        return 0
    option, pidfile, separator, *command = rest
    assert option == "--stop" and separator == "--" and command, __doc__
    tool = subprocess.Popen(command)
    if countDequeues(pipe, frames, os.pidfd_open(tool.pid)) >= frames:
        with open(pidfile) as file:
            os.kill(int(file.read()), signal.SIGTERM)
        print(f"stopped the feed after the reader took {frames} frames", file=sys.stderr)
    status = tool.wait()
    write(EVENT + "/enable", "0")
    return 128 - status if status < 0 else status


sys.exit(main())
