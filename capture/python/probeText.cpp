// The probe's Python, as the tool runs it with -c.
#include "capture/python/probeText.h"

// Hands out a Python script that reports on the interpreter it runs in, the OpenCV it imports and
// how each camera listed in its JSON argument reads. The script fills one dictionary, answer, step
// by step and prints it once as a marked JSON line: at the end, or right after a failed import of
// cv2, with exit status 0. Each camera is first opened as cv2.VideoCapture(device) with no mode
// set. If that took the back end named in "api", the mode is then set on the same capture;
// otherwise the camera is released and opened again through that back end.
const char* pythonProbeText() {
    // The literal is raw, so each \n reaches Python as an escape, and the text must never contain
    // the closing delimiter. The newline before the marker starts it on a fresh line even when a
    // library left one unfinished. A burst checks its limits only after a frame arrives, so a
    // blocked read can outlast the 8 seconds; 4 frames spanning 0.5 s give (4 - 1) / 0.5 = 6 fps.
    // The fourcc is unpacked from the low byte up: 0x47504A4D becomes "MJPG". An exception while
    // reading one camera is kept in its "error" and the loop goes on, but the argument itself must
    // parse, or nothing is printed.
    return R"PROBE(
import json, os, sys, time
answer = {"executable": sys.executable, "version": "%d.%d.%d" % sys.version_info[:3],
          "prefix": sys.prefix}

def say():
    sys.stdout.flush()
    sys.stdout.write("\nwebcam-check-probe: " + json.dumps(answer) + "\n")
    sys.stdout.flush()

def last_line(error):
    text = "%s: %s" % (type(error).__name__, error)
    return text.strip().splitlines()[-1] if text.strip() else type(error).__name__

try:
    import cv2
except BaseException as error:
    answer["imported"] = False
    answer["error"] = last_line(error)
    say()
    sys.exit(0)

answer["imported"] = True
found = {"version": getattr(cv2, "__version__", ""), "file": getattr(cv2, "__file__", "") or ""}
answer["cv2"] = found
where = os.path.dirname(os.path.realpath(found["file"])) if found["file"] else ""
# A package's own folder (cv2/__init__.py) lies inside site-packages.
site = os.path.dirname(where) if os.path.basename(where) == "cv2" else where
wheels = []
try:
    for entry in sorted(os.listdir(site)):
        if entry.endswith(".dist-info") and entry.lower().startswith("opencv"):
            name, version = entry[:-len(".dist-info")], ""
            try:
                with open(os.path.join(site, entry, "METADATA"), encoding="utf-8") as meta:
                    for line in meta:
                        if line.startswith("Name:"):
                            name = line[5:].strip()
                        elif line.startswith("Version:"):
                            version = line[8:].strip()
                        elif not line.strip():
                            break
            except OSError:
                pass
            wheels.append({"name": name, "version": version})
except OSError:
    pass
found["wheels"] = wheels
conda = []
try:
    for entry in sorted(os.listdir(os.path.join(sys.prefix, "conda-meta"))):
        if entry.endswith(".json") and "opencv" in entry.lower():
            conda.append(entry[:-len(".json")])
except OSError:
    pass
found["conda"] = conda
# Which Debian package owns the file, from dpkg's own lists: read, not run.
owner = ""
lists = "/var/lib/dpkg/info"
target = found["file"]
if target and os.path.isdir(lists):
    # Only the lists of packages named for OpenCV: reading all of them takes seconds.
    for entry in sorted(os.listdir(lists)):
        if not entry.endswith(".list") or "opencv" not in entry:
            continue
        try:
            with open(os.path.join(lists, entry), encoding="utf-8", errors="replace") as names:
                if any(line.rstrip("\n") == target for line in names):
                    owner = entry[:-len(".list")].split(":")[0]
                    break
        except OSError:
            pass
found["debianPackage"] = owner
try:
    registry = cv2.videoio_registry
    found["cameraBackends"] = [registry.getBackendName(b) for b in registry.getCameraBackends()]
except BaseException as error:
    found["cameraBackends"] = []
    found["backendsError"] = last_line(error)
gui = ""
try:
    for line in cv2.getBuildInformation().splitlines():
        if line.strip().startswith("GUI:"):
            gui = line.split(":", 1)[1].strip()
            break
except BaseException:
    pass
found["gui"] = gui

def burst(capture):
    read = {"frames": 0, "width": 0, "height": 0, "fps": 0.0}
    start = time.monotonic()
    first = last = start
    while True:
        ok, frame = capture.read()
        now = time.monotonic()
        if not ok or frame is None or getattr(frame, "size", 0) == 0:
            break
        if read["frames"] == 0:
            first = now
            read["height"], read["width"] = int(frame.shape[0]), int(frame.shape[1])
        last = now
        read["frames"] += 1
        # Enough for the size and the rate: a few frames over half a second.
        if read["frames"] >= 30 or (read["frames"] >= 4 and last - first >= 0.5) or now - start >= 8:
            break
    if read["frames"] > 1 and last > first:
        read["fps"] = (read["frames"] - 1) / (last - first)
    code = int(capture.get(cv2.CAP_PROP_FOURCC))
    read["fourcc"] = "".join(chr((code >> (8 * k)) & 0xFF) for k in range(4)) if code > 0 else ""
    return read

def set_mode(capture, asked, order):
    for name in order:
        value = None
        if name == "FOURCC" and asked.get("setFourcc") and len(asked.get("fourcc", "")) == 4:
            value = cv2.VideoWriter_fourcc(*asked["fourcc"])
        elif name == "FRAME_WIDTH":
            value = asked["width"]
        elif name == "FRAME_HEIGHT":
            value = asked["height"]
        elif name == "FPS" and asked.get("fps", 0) > 0:
            value = asked["fps"]
        if value is not None:
            capture.set(getattr(cv2, "CAP_PROP_" + name), value)

def read_camera(open_it, asked=None, order=(), then_through=None, then_asked=None):
    read = {"opened": False}
    capture = None
    try:
        started = time.monotonic()
        capture = open_it()
        read["openSeconds"] = time.monotonic() - started
        read["opened"] = bool(capture.isOpened())
        if read["opened"]:
            try:
                read["backend"] = capture.getBackendName()
            except BaseException:
                read["backend"] = ""
            if asked:
                set_mode(capture, asked, order)
            read.update(burst(capture))
            # Through the lines' back end, the lines' mode is asked of the same capture: the
            # camera is opened once.
            if then_through is not None and read["backend"] == then_through:
                again = {"opened": True, "backend": read["backend"], "openSeconds": 0.0}
                try:
                    set_mode(capture, then_asked, order)
                    again.update(burst(capture))
                except BaseException as error:
                    again["error"] = last_line(error)
                read["sameOpen"] = again
    except BaseException as error:
        read["error"] = last_line(error)
    finally:
        if capture is not None:
            try:
                capture.release()
            except BaseException:
                pass
    return read

asked = json.loads(sys.argv[1]) if len(sys.argv) > 1 else {}
answer["cameras"] = []
for camera in asked.get("cameras", []):
    device = int(camera["device"])
    result = {"device": device}
    mode = camera.get("mode")
    api = getattr(cv2, "CAP_" + camera.get("api", ""), None)
    lines = bool(mode) and api is not None
    # Where cv2.VideoCapture(k) takes the lines' back end, the lines read that same capture.
    result["default"] = read_camera(lambda: cv2.VideoCapture(device), None, asked.get("order", []),
                                    camera.get("api", "") if lines else None, mode)
    same = result["default"].pop("sameOpen", None)
    if lines and same is not None:
        result["lines"] = same
    elif lines:
        result["lines"] = read_camera(lambda: cv2.VideoCapture(device, api), mode,
                                      asked.get("order", []))
    answer["cameras"].append(result)
say()
)PROBE";
}
