// The kernel's log: its records read, and a camera's messages picked out of them.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/kernelLog.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// A moment `s` seconds on the clock.
microseconds at(double s) { return microseconds(static_cast<long long>(s * 1e6)); }

TEST(KernelLog, RecordsGiveTheirTimeAndFirstLine) {
    // The third field is the time in microseconds, so 15480123 is 15.48 s on the clock. The text
    // runs from the semicolon to the first line break, which leaves out the indented lines after
    // it.
    const std::optional<KernelLine> line = parseKernelRecord(
        "4,991,15480123,-;uvcvideo 1-1:1.1: Failed to resubmit video URB (-19).\n"
        " SUBSYSTEM=usb\n DEVICE=c189:1\n");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->at, std::chrono::microseconds(15480123));
    EXPECT_EQ(line->text, "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19).");
    // Each of these breaks the form in one place, such as a missing third number, a time that is
    // not in digits or a minus sign. The answer must be no line at all, not a line at time zero.
    for (const char* broken : {"", "no semicolon", "6,1;two numbers", "6,1,x,-;not a time",
                               "6,,5,-;empty", "-6,1,5,-;negative"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(parseKernelRecord(broken).has_value());
    }
}

TEST(KernelLog, ACamerasLinesAreThoseOfItsTimeThatNameItWithRepeatsCounted) {
    const std::vector<KernelLine> lines = {
        {at(9.0), "usb 1-1: new high-speed USB device number 2 using dummy_hcd"},  // before
        {at(20.1), "usb 1-1: USB disconnect, device number 2"},
        {at(20.1), "usb 2-1: USB disconnect, device number 4"},   // another camera
        {at(20.1), "usb 11-1: USB disconnect, device number 5"},  // and another
        {at(20.2), "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19)."},
        {at(20.2), "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19)."},
        {at(20.3), "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19)."},
        {at(24.0), "usb 1-1: new high-speed USB device number 3 using dummy_hcd"},
        {at(40.0), "usb 1-1: reset high-speed USB device number 3 using dummy_hcd"},  // after
    };
    // The space and the colon in the name matter: "usb 11-1:" contains "1-1:" but not " 1-1:".
    // Repeats are joined by their text, not their time: the two at 20.2 s and the one at 20.3 s
    // become one line, "(3 times)", at the place of the first.
    EXPECT_EQ(
        linesAbout(lines, {" 1-1:"}, at(19), at(25)),
        (std::vector<std::string>{"usb 1-1: USB disconnect, device number 2",
                                  "uvcvideo 1-1:1.1: Failed to resubmit video URB (-19). (3 times)",
                                  "usb 1-1: new high-speed USB device number 3 using dummy_hcd"}));
    // With no names nothing matches, though this window covers the whole list.
    EXPECT_TRUE(linesAbout(lines, {}, at(0), at(100)).empty());
    KernelLog log;
    log.lines = lines;
    // The limit itself is kept: the lines at 24 s and 40 s stay.
    forgetKernelLinesBefore(log, at(24));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines.front().at, at(24));
}

// A camera gone for minutes still has its disconnect told when it comes back: its lines are
// kept a quarter of an hour, by the clock, whatever the unit.
TEST(KernelLog, LinesAreKeptAQuarterOfAnHour) {
    const microseconds now = minutes(30);
    KernelLog log;
    log.lines = {
        {now - minutes(16), "usb 1-1: reset high-speed USB device number 2"},
        {now - minutes(14), "usb 1-1: USB disconnect, device number 2"},
        {now - seconds(16), "uvcvideo 1-1:1.1: Non-zero status (-71) in video completion handler."},
        {now - milliseconds(1), "usb 1-1: new high-speed USB device number 3"}};
    forgetOldKernelLines(log, now);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines.front().at, now - minutes(14));
    EXPECT_EQ(linesAbout(log.lines, {" 1-1:"}, now - minutes(15), now).size(), 3u);
}

}  // namespace
