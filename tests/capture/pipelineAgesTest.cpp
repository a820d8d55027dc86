// The ages of a GStreamer pipeline's frames, read by GStreamer itself; and why a pipeline that
// did not start gave none.
#include <gtest/gtest.h>

#include "capture/pipelineAges.h"

namespace {

TEST(PipelineAges, APipelineGivesItsFramesTimesAndOneThatDidNotStartSaysWhy) {
    const std::optional<PaceRead> read = readPipelineAges(
        "videotestsrc is-live=true ! video/x-raw,width=64,height=48,framerate=25/2 ! appsink", 10,
        0.3);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->opened) << read->error;
    EXPECT_GE(read->frames.size(), 2u);
    EXPECT_DOUBLE_EQ(read->periodMs, 80);
    // A pipeline that does not start: GStreamer's reason is said, not only that it did not.
    const std::optional<PaceRead> refused =
        readPipelineAges("filesrc location=/no/such/camera ! appsink", 10, 0.3);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->frames.empty());
    EXPECT_NE(refused->error.find("/no/such/camera"), std::string::npos) << refused->error;
}

}  // namespace
