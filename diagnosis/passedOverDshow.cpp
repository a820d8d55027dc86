// Why OpenCV went past a camera back end on Windows: nothing more than that it did.
#include "diagnosis/defaultBackend.h"

Finding passedOver(const std::string& backend, int deviceIndex) {
    Finding finding{"default.passed-over"};
    finding.facts["backend"] = backend;
    finding.facts["device"] = deviceIndex;
    return finding;
}
