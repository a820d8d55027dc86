// The Windows build does not look for Pythons yet: none is found, and none is run.
#include "capture/python/pythonRun.h"

std::vector<PythonCandidate> findPythons() { return {}; }

ProbeRun runPython(const std::string&, const std::string&, const std::vector<std::string>&,
                   std::chrono::milliseconds, std::size_t) {
    ProbeRun run;
    run.notStarted = "this Windows build does not run Python";
    return run;
}

std::optional<std::string> notAnInterpreter(const std::string&) {
    return "this Windows build does not run Python";
}
