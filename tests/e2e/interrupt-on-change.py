#!/usr/bin/env python3
# Runs a command and sends it Ctrl+C's signal the moment one of a V4L2 node's settings changes.
# The node's control events wake the watcher, so a change is caught however briefly it lasts.
# Usage: interrupt-on-change.py NODE CONTROL_ID[,CONTROL_ID...] -- COMMAND [ARGS...]
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys

VIDIOC_SUBSCRIBE_EVENT = 0x4020565A
VIDIOC_DQEVENT = 0x80885659
V4L2_EVENT_CTRL = 3
V4L2_EVENT_CTRL_CH_VALUE = 1
EVENT_SIZE = 136  # struct v4l2_event: type at 0, u.ctrl.changes at 8, id at 96


def main():
    node, controls, separator, *command = sys.argv[1:]
    assert separator == "--" and command, __doc__
    device = os.open(node, os.O_RDWR | os.O_NONBLOCK)
    # Subscribed before the command starts, so its first change is already seen.
    for control in controls.split(","):
        subscription = struct.pack("=8I", V4L2_EVENT_CTRL, int(control, 0), 0, 0, 0, 0, 0, 0)
        fcntl.ioctl(device, VIDIOC_SUBSCRIBE_EVENT, subscription)
    tool = subprocess.Popen(command)
    ended = os.pidfd_open(tool.pid)
    watch = select.poll()
    watch.register(device, select.POLLPRI)
    watch.register(ended, select.POLLIN)
    changed = None
    while changed is None:
        ready = {fd for fd, _ in watch.poll()}
        if ended in ready:
            break
        event = bytearray(EVENT_SIZE)
        fcntl.ioctl(device, VIDIOC_DQEVENT, event)
        kind, changes = struct.unpack_from("=I4xI", event, 0)
        if kind == V4L2_EVENT_CTRL and changes & V4L2_EVENT_CTRL_CH_VALUE:
            changed = struct.unpack_from("=I", event, 96)[0]
    if changed is not None:
        tool.send_signal(signal.SIGINT)
        print(f"interrupted as control {changed:#x} of {node} changed", file=sys.stderr)
    status = tool.wait()
    status = 128 - status if status < 0 else status
    print(f"webcam-check ended with status {status}", file=sys.stderr)
    sys.exit(status)


main()
