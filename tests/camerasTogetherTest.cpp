// Several cameras read together, each a scripted camera on its own reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "capture/camerasTogether.h"
#include "tests/scriptedCamera.h"

namespace {

using testing::HasSubstr;

// Lets one camera's script wait, for a bounded time, until another's has got somewhere.
struct Meeting {
    // Guards reached, which one camera's reader sets while another's waits on it.
    std::mutex lock;
    std::condition_variable changed;
    int reached = 0;  // what the awaited camera has got to

    // Callers pass growing numbers, because waiters compare with "at least" and a smaller value
    // would take back a point already reached.
    void reach(int point) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            reached = point;
        }
        // Notified after the lock is let go, so that a woken waiter can take it at once.
        changed.notify_all();
    }

    // False when `point` was not reached in time: a camera read after the other never meets it.
    bool awaitPoint(int point) {
        std::unique_lock<std::mutex> hold(lock);
        // The condition is tested before sleeping and after each wake-up, so a point reached
        // before the wait began still counts and a spurious wake-up does not.
        return changed.wait_for(hold, std::chrono::seconds(10), [&] { return reached >= point; });
    }
};

// The label, such as "3 - Camera 3", heads that camera's part of the output. The questions start
// out empty; a test fills in those it needs.
TogetherCamera cameraOf(int device, std::shared_ptr<ScriptedCamera> capture,
                        std::optional<CameraMode> mode = std::nullopt) {
    return {device, std::to_string(device) + " - Camera " + std::to_string(device),
            std::move(capture), std::move(mode), CameraQuestions{}};
}

const std::string opened =
    "Device succesfully opened!\n"
    "Attempting to read image data...\n"
    "\n";
const std::string compatible = "Your webcam is compatible with OpenCV.\n";

TEST(CamerasTogether, AreReadAtOnceEachInItsModeAskedBeforeItsFirstRead) {
    Meeting second;
    bool firstAskedBeforeReading = false;
    bool secondAskedBeforeReading = false;
    // Declared ahead of the scripts, which look at their own camera through these variables. They
    // are captured by reference and hold the cameras by the time the first read runs.
    std::shared_ptr<ScriptedCamera> first;
    std::shared_ptr<ScriptedCamera> other;
    // The first camera's read 30 waits until the second has read 30 frames: read one after the
    // other, it would wait in vain and fail.
    first = std::make_shared<ScriptedCamera>([&](int n) {
        // Settings are looked at on read 1 itself, since a mode set later would also leave the
        // list filled by the end.
        if (n == 1) firstAskedBeforeReading = !first->sets.empty();
        if (n == 30 && !second.awaitPoint(30)) return Read::Empty;
        return Read::Frame;
    });
    other = std::make_shared<ScriptedCamera>([&](int n) {
        if (n == 1) secondAskedBeforeReading = !other->sets.empty();
        second.reach(n);
        return Read::Frame;
    });
    std::ostringstream out;
    std::ostringstream err;
    // A rate of 0 asks for none; the last value has the format set as well.
    const CameraMode mode{cv::Size(64, 48), "MJPG", 0, true};
    const std::vector<TrialOutcome> outcomes = runTogetherTrialOn(
        {cameraOf(3, first, mode), cameraOf(1, other, mode)}, Preview::Declined, out, err);

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].compatible) << err.str();
    EXPECT_TRUE(outcomes[1].compatible);
    // The first camera went through its wait at read 30 and on to the full sixty reads.
    EXPECT_EQ(first->reads, 60);
    EXPECT_TRUE(firstAskedBeforeReading);
    EXPECT_TRUE(secondAskedBeforeReading);
    EXPECT_TRUE(first->released && other->released);
    // Output stays in one block per camera, in the order the cameras were given (3, then 1),
    // although they were read at the same time.
    EXPECT_EQ(out.str(),
              "3 - Camera 3\n" + opened + compatible + "1 - Camera 1\n" + opened + compatible);
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 3: the camera took the mode asked"));
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 1: the camera took the mode asked"));
}

TEST(CamerasTogether, ACameraThatFailsIsReleasedAndAskedWhyWhileTheOthersStillStream) {
    Meeting asked;
    auto streaming = std::make_shared<ScriptedCamera>([&](int n) {
        // Holds the streaming camera at its second read until the failing one has been asked why.
        // Were the question put only after all cameras had finished, the wait would run out and
        // this camera would lose its verdict.
        if (n == 2 && !asked.awaitPoint(1)) return Read::Empty;
        return Read::Frame;
    });
    auto refused = std::make_shared<ScriptedCamera>([](int) { return Read::GrabFails; });
    bool othersStreamingWhenAsked = false;
    bool releasedWhenAsked = false;
    TogetherCamera failing = cameraOf(2, refused);
    // Runs while the other camera is held at read 2, so the two flags record the state at the
    // moment of asking and not at the end.
    failing.ask.whyNoFrame = [&](const Tell& tell) {
        othersStreamingWhenAsked = !streaming->released;
        releasedWhenAsked = refused->released;
        Finding why{"open.failed"};
        why.facts["node"] = "/dev/video2";
        why.facts["error"] = "no bandwidth";
        tell(why);
        asked.reach(1);
    };
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<TrialOutcome> outcomes =
        runTogetherTrialOn({cameraOf(0, streaming), failing}, Preview::Declined, out, err);

    EXPECT_TRUE(outcomes[0].compatible);
    // Outcomes keep the order of the cameras given, so index 1 is device 2.
    EXPECT_EQ(outcomes[1].framesRead, 0);
    EXPECT_FALSE(outcomes[1].compatible);
    EXPECT_TRUE(othersStreamingWhenAsked);
    EXPECT_TRUE(releasedWhenAsked);
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 2: /dev/video2 cannot be opened: no "
                                     "bandwidth\n"));
    EXPECT_THAT(out.str(),
                HasSubstr("2 - Camera 2\n" + opened + "Your webcam can not be read by OpenCV.\n"));
}

TEST(CamerasTogether, ACameraThatDoesNotOpenIsToldAndTheOthersAreRead) {
    // The false makes the camera report that it is not open; its script would deliver frames,
    // which shows that it is not even tried.
    auto closed = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; }, false);
    auto open = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    TogetherCamera absent = cameraOf(0, closed);
    absent.ask.whyNotOpened = [](const Tell& tell) {
        Finding gone{"open.gone"};
        gone.facts["node"] = "/dev/video0";
        tell(gone);
    };
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<TrialOutcome> outcomes =
        runTogetherTrialOn({absent, cameraOf(1, open)}, Preview::Declined, out, err);

    EXPECT_FALSE(outcomes[0].opened);
    EXPECT_EQ(closed->reads, 0);
    EXPECT_TRUE(outcomes[1].compatible);
    // The camera that did not open still has its label and one line, and no verdict about reading.
    EXPECT_EQ(out.str(),
              "0 - Camera 0\nDevice could not be opened.\n1 - Camera 1\n" + opened + compatible);
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 0: /dev/video0 is gone"));
}

}  // namespace
