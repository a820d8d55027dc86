// The kernel's messages about a camera as they come (on Linux, /dev/kmsg): a reset, a
// disconnect, a transfer error, with their time, to go with what the long read met.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One message, at its moment on the steady clock (the kernel's monotonic clock, from its epoch).
struct KernelLine {
    std::chrono::microseconds at{0};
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

// Forgets the messages logged before `moment`, so that a read of hours keeps only what an event
// may still ask for.
void forgetKernelLinesBefore(KernelLog& log, std::chrono::microseconds moment);

// Forgets the messages older than any event may still ask for at `now` (15 minutes: longer
// than a stall, an absence and the recovery after it last).
void forgetOldKernelLines(KernelLog& log, std::chrono::microseconds now);

// The words by which the kernel names camera `deviceIndex`'s device in its messages (" 1-1:"
// for a USB camera); empty when it cannot be told.
std::vector<std::string> kernelNamesOf(int deviceIndex);

// One record of the kernel's log as the kernel hands it out ("6,1234,5678901,-;usb 1-1: USB
// disconnect, device number 2", continuation lines after it): its time and its first line;
// none when it is not such a record.
std::optional<KernelLine> parseKernelRecord(const std::string& record);

// The messages of `lines` from `from` to `to` that name one of `names`, a few at most.
std::vector<std::string> linesAbout(const std::vector<KernelLine>& lines,
                                    const std::vector<std::string>& names,
                                    std::chrono::microseconds from, std::chrono::microseconds to);
