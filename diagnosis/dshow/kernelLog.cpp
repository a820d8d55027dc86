// Windows keeps no kernel log that a program reads as it comes: the long read says so once.
#include "diagnosis/kernelLog.h"

KernelLog openKernelLog() {
    KernelLog log;
    log.problem =
        "Windows has no kernel log a program reads as it comes (the System log in "
        "the Event Viewer keeps a USB device's resets and removals)";
    return log;
}

void readKernelLog(KernelLog&) {}

void closeKernelLog(KernelLog&) {}

std::vector<std::string> kernelNamesOf(int) { return {}; }
