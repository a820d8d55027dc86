// The kernel's messages about a camera as they come (on Linux, /dev/kmsg): a reset, a
// disconnect, a transfer error, with their time, to go with what the long read met.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One message, at its moment on the steady clock (seconds).
struct KernelLine {
    double seconds = 0;
    std::string text;
};

// The log, read from the moment it was opened.
struct KernelLog {
    int fd = -1;
    std::string problem;  // why it cannot be read; empty when it can
    std::vector<KernelLine> lines;
};

// Opens the kernel's log at its end; `problem` tells why not where it cannot be read.
KernelLog openKernelLog();

// Adds the messages logged since the last call, without waiting for more.
void readKernelLog(KernelLog& log);

void closeKernelLog(KernelLog& log);

// Forgets the messages logged before `seconds`, so that a read of hours keeps only what an event
// may still ask for.
void forgetKernelLinesBefore(KernelLog& log, double seconds);

// The words by which the kernel names camera `deviceIndex`'s device in its messages (" 1-1:"
// for a USB camera); empty when it cannot be told.
std::vector<std::string> kernelNamesOf(int deviceIndex);

// One record of the kernel's log as the kernel hands it out ("6,1234,5678901,-;usb 1-1: USB
// disconnect, device number 2", continuation lines after it): its time and its first line;
// none when it is not such a record.
std::optional<KernelLine> parseKernelRecord(const std::string& record);

// The messages of `lines` from `from` to `to` (seconds) that name one of `names`, a few at
// most.
std::vector<std::string> linesAbout(const std::vector<KernelLine>& lines,
                                    const std::vector<std::string>& names, double from, double to);
