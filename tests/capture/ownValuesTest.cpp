// The read of a camera's own values after the trial, on a camera that converts as OpenCV's
// V4L2 back end does: 3 channels of 8 bits until CAP_PROP_CONVERT_RGB is 0, its own after.
#include <gtest/gtest.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "capture/kind/ownValues.h"

namespace {

// Stands in for a camera so that readOwnValues can run without a device. Each test passes an
// opener lambda that returns a prepared capture, then checks the returned OwnValuesRead and, for
// this class, the released flag. Frames are 8-bit BGR until set() turns conversion off, and 16-bit
// single-channel after that.
class ThermalCamera : public cv::VideoCapture {
public:
    explicit ThermalCamera(bool refusesConversionOff = false)
        : refusesConversionOff_(refusesConversionOff) {}
    bool isOpened() const override { return !released; }
    bool set(int property, double value) override {
        // A refusal leaves converting as it was, so later reads still give BGR frames.
        if (property != cv::CAP_PROP_CONVERT_RGB || refusesConversionOff_) return false;
        converting = value != 0;
        return true;
    }
    bool read(cv::OutputArray frame) override {
        ++reads;
        cv::Mat counts(120, 160, CV_16UC1, cv::Scalar(4112));
        // One pixel differs from the fill, so lowest and highest are known exactly; 60395 is above
        // 32767 and would turn negative if read as signed 16-bit.
        counts.at<unsigned short>(0, 0) = 60395;
        if (!converting) {
            counts.copyTo(frame);
            return true;
        }
        cv::Mat high;
        // convertTo rounds to nearest: 4112 / 256 = 16.06 gives 16, and 60395 / 256 = 235.92 gives
        // 236.
        counts.convertTo(high, CV_8U, 1.0 / 256);
        cv::cvtColor(high, frame, cv::COLOR_GRAY2BGR);
        return true;
    }
    void release() override { released = true; }

    bool converting = true;
    bool released = false;
    int reads = 0;

private:
    bool refusesConversionOff_;
};

TEST(OwnValuesRead, ADefaultFrameThenTheCamerasOwnValuesAndTheCameraLetGo) {
    // The test keeps its own pointer, so released can still be checked after the read returns.
    const auto camera = std::make_shared<ThermalCamera>();
    const OwnValuesRead read =
        readOwnValues([&](int, int) -> std::shared_ptr<cv::VideoCapture> { return camera; }, 4,
                      cv::CAP_V4L2, std::nullopt);
    EXPECT_TRUE(read.finished);
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.converted.type, CV_8UC3);
    EXPECT_EQ(read.converted.highest, 236);  // 60395 / 256, rounded: the low byte dropped
    EXPECT_TRUE(read.convertOffTaken);
    EXPECT_EQ(read.own.type, CV_16UC1);
    EXPECT_EQ(read.own.lowest, 4112);
    EXPECT_EQ(read.own.highest, 60395);
    EXPECT_GT(read.ownFrames, 0);
    EXPECT_EQ(read.ownFrame.type(), CV_16UC1);
    EXPECT_TRUE(camera->released);
}

TEST(OwnValuesRead, ARefusedSettingAndACameraThatDoesNotOpenAreToldAsTheyCame) {
    const auto refusing = std::make_shared<ThermalCamera>(true);
    const OwnValuesRead refused =
        readOwnValues([&](int, int) -> std::shared_ptr<cv::VideoCapture> { return refusing; }, 4,
                      cv::CAP_V4L2, std::nullopt);
    EXPECT_FALSE(refused.convertOffTaken);
    EXPECT_EQ(refused.own.type, CV_8UC3);  // what it gave still, not the camera's own values
    EXPECT_TRUE(refusing->released);

    // A default-constructed VideoCapture has no device, so isOpened() is false.
    const OwnValuesRead closed =
        readOwnValues([](int, int) { return std::make_shared<cv::VideoCapture>(); }, 4,
                      cv::CAP_V4L2, std::nullopt);
    EXPECT_FALSE(closed.opened);
    // No OpenCV type is negative (CV_8UC1 is 0), so -1 cannot be mistaken for a frame's type.
    EXPECT_EQ(closed.converted.type, -1);
}

}  // namespace
