#!/usr/bin/env python3
# Runs a command and, while it runs, takes pictures of its window until one shows what the
# scenario waits for, however long drawing takes on a busy machine: a screenshot taken when the
# pictures are drawn, not a fixed time after the window appears. The last picture taken is
# kept in any case, for the scenario's own check and for a person to look at.
# Usage: window-shows.py NAME OUT RED SATURATED -- COMMAND [ARGS...]
#   NAME the window's title; OUT the PNG kept; the picture shows what is awaited when it has
#   at least RED large plain red areas and SATURATED other large areas of strong colour.
import shutil
import re
import subprocess
import sys
import time

AREA = 5000  # pixels of one colour that make a large area


def colourAreas(png):
    """The large plain red areas, and the other large areas of strongly saturated colour."""
    histogram = subprocess.run(["convert", png, "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True).stdout
    red = others = 0
    for line in histogram.splitlines():
        match = re.match(r"\s*(\d+):\s*\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)", line)
        if not match or int(match.group(1)) <= AREA:
            continue
        r, g, b = (float(match.group(k)) for k in (2, 3, 4))
        if r > 200 and g < 60 and b < 60:
            red += 1
        elif max(r, g, b) - min(r, g, b) > 100:
            others += 1
    return red, others


def shoot(name, png):
    """A picture of the screen while the window `name` is shown on it."""
    shown = subprocess.run(["xwininfo", "-name", name], capture_output=True, text=True)
    if "IsViewable" not in shown.stdout:
        return False
    raw = "/tmp/window-shows.xwd"
    with open(raw, "wb") as file:
        if subprocess.run(["xwd", "-root", "-silent"], stdout=file,
                          stderr=subprocess.DEVNULL).returncode != 0:
            return False
    return subprocess.run(["convert", "xwd:" + raw, "png:" + png],
                          stderr=subprocess.DEVNULL).returncode == 0


def main():
    name, out, red, saturated = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    command = sys.argv[sys.argv.index("--") + 1:]
    taking = "/tmp/window-shows.png"
    tool = subprocess.Popen(command)
    shown = False
    while tool.poll() is None and not shown:
        if not shoot(name, taking):
            time.sleep(0.1)  # the window is not up yet: ask again soon, not in a tight loop
        else:
            shutil.copyfile(taking, out)
            areas = colourAreas(out)
            shown = areas[0] >= red and areas[1] >= saturated
    sys.exit(tool.wait())


main()
