#!/usr/bin/env python3
"""Makes a program of the code lines the tool wrote (a file of its standard error), each placed
where its comment says: printed-program.py LANGUAGE FILE [WORK_MS] writes, for LANGUAGE (C++
or Python), a program that opens camera 0 as the lines do, reads 20 frames with WORK_MS (30)
of work after each, converts each to grey, stops and releases the camera, and exits 0; 1 when
a frame is missing. Exit status 2 when FILE holds no line of that language."""
import re
import sys

PLACES = {"at the top of the file": "top", "once the camera is open": "opened",
          "in place of each read": "read", "before camera.release()": "release"}


def code_lines(path, language):
    comment = "  # Python, " if language == "Python" else "  // C++, "
    places = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if not line.startswith("webcam-check: ") or comment not in line:
            continue
        code, where = line[len("webcam-check: "):].rsplit(comment, 1)
        place = "open" if re.fullmatch(r"to open camera [0-9]+", where) else PLACES.get(where)
        if place is None:
            sys.exit("no place known: " + where)
        places.setdefault(place, []).append(code)
    return places


def python_program(places, work_ms):
    indent = lambda lines: "".join("    " + line + "\n" for line in lines)
    return ("import sys, time\nimport cv2\n" + "".join(l + "\n" for l in places.get("top", []))
            + "".join(l + "\n" for l in places.get("open", ["camera = cv2.VideoCapture(0, cv2.CAP_V4L2)"]))
            + "".join(l + "\n" for l in places.get("opened", []))
            + "frames = 0\nfor _ in range(20):\n"
            + indent(places.get("read", ["ok, frame = camera.read()"]))
            + "    if not ok or frame is None or frame.size == 0:\n"
            + "        sys.exit('no frame after %d' % frames)\n"
            + "    cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY)\n"
            + "    frames += 1\n"
            + "    time.sleep(%g)\n" % (work_ms / 1000)
            + "".join(l + "\n" for l in places.get("release", []))
            + "camera.release()\nprint('read %d frames' % frames)\n")


def cpp_program(places, work_ms):
    indent = lambda lines, by: "".join(by + line + "\n" for line in lines)
    return ("#include <chrono>\n#include <cstdio>\n#include <thread>\n"
            "#include <opencv2/imgproc.hpp>\n#include <opencv2/videoio.hpp>\n"
            + indent(places.get("top", []), "")
            + "int main() {\n"
            + indent(places.get("open", ["cv::VideoCapture camera(0, cv::CAP_V4L2);"]), "    ")
            + indent(places.get("opened", []), "    ")
            + "    cv::Mat frame, grey;\n    bool ok = false;\n    int frames = 0;\n"
            + "    for (int k = 0; k < 20; ++k) {\n"
            + indent(places.get("read", ["ok = camera.read(frame);"]), "        ")
            + "        if (!ok || frame.empty()) {\n"
            + "            std::fprintf(stderr, \"no frame after %d\\n\", frames);\n"
            + "            return 1;\n        }\n"
            + "        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);\n        ++frames;\n"
            + "        std::this_thread::sleep_for(std::chrono::milliseconds(%d));\n" % work_ms
            + "    }\n"
            + indent(places.get("release", []), "    ")
            + "    camera.release();\n    std::printf(\"read %d frames\\n\", frames);\n"
            + "    return 0;\n}\n")


def main():
    language, path = sys.argv[1], sys.argv[2]
    work_ms = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    places = code_lines(path, language)
    if not places:
        sys.exit(2)
    make = python_program if language == "Python" else cpp_program
    sys.stdout.write(make(places, work_ms))


if __name__ == "__main__":
    main()
