// Why OpenCV went past a camera back end on Windows: no more than whether it has it at all.
#include "diagnosis/defaultBackend.h"

Finding passedOver(const std::string& backend, bool builtIn, const std::string& chosen,
                   int deviceIndex) {
    Finding finding{"default.passed-over"};
    finding.facts["backend"] = backend;
    finding.facts["builtIn"] = builtIn;
    finding.facts["chosen"] = chosen;
    finding.facts["device"] = deviceIndex;
    return finding;
}
