// The kernel's log: its records read, and a camera's messages picked out of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/kernelLog.h"

namespace {

// Checks that a raw kernel record becomes a time and a text, and that lines so held can be picked
// by name and time window or dropped by age. The tests build their input in place and share no
// state.
TEST(KernelLog, RecordsGiveTheirTimeAndFirstLine) {
    // The third field counts microseconds, so 15480123 reads as 15.480123 s; the indented lines
    // after the first newline stay out of the text.
    const std::optional<KernelLine> line = parseKernelRecord(
        "4,991,15480123,-;uvcvideo 1-1:1.1: Failed to resubmit video URB (-19).\n"
        " SUBSYSTEM=usb\n DEVICE=c189:1\n");
    ASSERT_TRUE(line.has_value());
    EXPECT_DOUBLE_EQ(line->seconds, 15.480123);
    EXPECT_EQ(line->text, "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19).");
    for (const char* broken : {"", "no semicolon", "6,1;two numbers", "6,1,x,-;not a time",
                               "6,,5,-;empty", "-6,1,5,-;negative"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(parseKernelRecord(broken).has_value());
    }
}

TEST(KernelLog, ACamerasLinesAreThoseOfItsTimeThatNameItWithRepeatsCounted) {
    const std::vector<KernelLine> lines = {
        {9.0, "usb 1-1: new high-speed USB device number 2 using dummy_hcd"},  // before
        {20.1, "usb 1-1: USB disconnect, device number 2"},
        {20.1, "usb 2-1: USB disconnect, device number 4"},   // another camera
        {20.1, "usb 11-1: USB disconnect, device number 5"},  // and another
        {20.2, "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19)."},
        {20.2, "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19)."},
        {20.3, "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19)."},
        {24.0, "usb 1-1: new high-speed USB device number 3 using dummy_hcd"},
        {40.0, "usb 1-1: reset high-speed USB device number 3 using dummy_hcd"},  // after
    };
    // The leading space in the name keeps out 11-1, which also ends in 1-1:. The window drops the
    // lines at 9 and 40, and the three equal lines become one with a count.
    EXPECT_EQ(
        linesAbout(lines, {" 1-1:"}, 19, 25),
        (std::vector<std::string>{"usb 1-1: USB disconnect, device number 2",
                                  "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19). (3 times)",
                                  "usb 1-1: new high-speed USB device number 3 using dummy_hcd"}));
    // No names match no line, even with a window that covers them all.
    EXPECT_TRUE(linesAbout(lines, {}, 0, 100).empty());
    KernelLog log;
    log.lines = lines;
    // A line at exactly the limit stays, so those at 24 and 40 are left.
    forgetKernelLinesBefore(log, 24);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(log.lines.front().seconds, 24);
}

}  // namespace
