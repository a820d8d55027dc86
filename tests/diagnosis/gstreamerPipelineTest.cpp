// The pipelines a program reads a camera through: the caps of each mode, its rate as a fraction
// GStreamer takes.
#include <gtest/gtest.h>

#include "diagnosis/gstreamerPipeline.h"

namespace {

TEST(GStreamerPipeline, EachModeGivesCapsARealCameraOpensWith) {
    const struct {
        CameraMode mode;
        std::string pipeline;
    } cases[] = {
        {{{640, 480}, "YUYV", 30, true},
         "v4l2src device=/dev/video0 ! video/x-raw,format=YUY2,width=640,height=480,"
         "framerate=30/1 ! videoconvert ! appsink drop=true max-buffers=1 sync=false"},
        // A rate of a half: the camera's interval of 80 ms, as GStreamer's fraction.
        {{{640, 480}, "YUYV", 12.5, true},
         "v4l2src device=/dev/video0 ! video/x-raw,format=YUY2,width=640,height=480,"
         "framerate=25/2 ! videoconvert ! appsink drop=true max-buffers=1 sync=false"},
        {{{320, 240}, "YUYV", 7.5, true},
         "v4l2src device=/dev/video0 ! video/x-raw,format=YUY2,width=320,height=240,"
         "framerate=15/2 ! videoconvert ! appsink drop=true max-buffers=1 sync=false"},
        {{{1280, 720}, "MJPG", 29.97, true},
         "v4l2src device=/dev/video0 ! image/jpeg,width=1280,height=720,framerate=30000/1001 "
         "! jpegdec ! videoconvert ! appsink drop=true max-buffers=1 sync=false"},
        {{{1280, 720}, "MJPG", 0, true},
         "v4l2src device=/dev/video0 ! image/jpeg,width=1280,height=720 ! jpegdec ! "
         "videoconvert ! appsink drop=true max-buffers=1 sync=false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.fps);
        EXPECT_EQ(droppingPipeline("/dev/video0", c.mode), c.pipeline);
    }
}

}  // namespace
