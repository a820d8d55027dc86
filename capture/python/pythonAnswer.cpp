// Whether a program answers as a Python interpreter does: asked its version, on any platform.
#include <chrono>

#include "capture/python/pythonRun.h"

std::optional<std::string> notAnsweringAsPython(const std::string& path) {
    const ProbeRun run = runPython(
        path, "import sys; print('webcam-check ' + sys.version.split()[0])", {},
        std::chrono::milliseconds(static_cast<long long>(pythonCheckSeconds * 1000)), 4096);
    if (run.started && run.finished && run.exitStatus == 0 &&
        run.output.rfind("webcam-check ", 0) == 0) {
        return std::nullopt;
    }
    return "it does not answer as a Python interpreter does";
}
