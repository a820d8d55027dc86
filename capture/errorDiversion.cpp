// What both platforms' diversions of standard error share: taking whole lines from the pipe.
#include "capture/errorDiversion.h"

std::string takeDivertedLines(DivertedErrors& diverted) {
    if (diverted.pipe < 0) return {};
    readDivertedPipe(diverted);
    const std::size_t end = diverted.pending.rfind('\n');
    if (end == std::string::npos) return {};
    std::string lines = diverted.pending.substr(0, end + 1);
    diverted.pending.erase(0, end + 1);
    return lines;
}
