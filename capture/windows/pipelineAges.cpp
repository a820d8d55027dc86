// No GStreamer in the Windows build: no pipeline is read.
#include "capture/pipelineAges.h"

std::optional<PaceRead> readPipelineAges(const std::string&, double, double) {
    return std::nullopt;
}
