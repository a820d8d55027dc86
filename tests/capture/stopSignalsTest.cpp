// Ctrl+C and SIGTERM while the cameras are read on: noted, never obeyed when ignored at start.
#include <gtest/gtest.h>

#include <csignal>

#include "capture/longRead/stopSignals.h"

namespace {

TEST(StopSignals, AreNotedAndLetGoAfterwards) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        watchStopSignals();
        EXPECT_EQ(stopSignal(), 0);
        std::raise(signal);
        EXPECT_EQ(stopSignal(), signal);
        unwatchStopSignals();
        EXPECT_EQ(std::signal(signal, SIG_DFL), SIG_DFL);
    }
}

TEST(StopSignals, OneIgnoredAtStartStaysIgnored) {
    // As a shell starts a background job: SIGINT ignored.
    std::signal(SIGINT, SIG_IGN);
    watchStopSignals();
    std::raise(SIGINT);  // would end the test program if it were not ignored
    EXPECT_EQ(stopSignal(), 0);
    unwatchStopSignals();
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_IGN);
}

}  // namespace
