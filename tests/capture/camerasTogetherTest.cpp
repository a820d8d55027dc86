// Several cameras read together, each a scripted camera on its own reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/cameraPlatform.h"
#include "capture/trial/camerasTogether.h"
#include "tests/scriptedCamera.h"

namespace {

using testing::HasSubstr;

// Lets one camera's script wait, for a bounded time, until another's has got somewhere.
struct Meeting {
    // Held for both the write and the waiting test of reached, since the two happen on different
    // cameras' readers.
    std::mutex lock;
    std::condition_variable changed;
    int reached = 0;  // what the awaited camera has got to

    // Stores the value as given, without keeping a maximum: the scripts pass the read number,
    // which only grows, or a single 1.
    void reach(int point) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            reached = point;
        }
        // The waiter needs the lock to wake up, so it is released by the inner block first.
        changed.notify_all();
    }

    // False when `point` was not reached in time: a camera read after the other never meets it.
    bool awaitPoint(int point) {
        std::unique_lock<std::mutex> hold(lock);
        // Returns the condition's value once it holds or ten seconds have passed. A point reached
        // earlier is seen at once, without sleeping, so it does not matter which reader arrives
        // first.
        return changed.wait_for(hold, std::chrono::seconds(10), [&] { return reached >= point; });
    }
};

TogetherCamera cameraOf(int device, std::shared_ptr<ScriptedCamera> capture,
                        std::optional<CameraMode> mode = std::nullopt) {
    return {device,
            std::to_string(device) + " - Camera " + std::to_string(device),
            std::move(capture),
            std::move(mode),
            CameraQuestions{},
            {}};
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
    // Both pointers exist before either script is made, as each script reaches its own camera
    // through them by reference.
    std::shared_ptr<ScriptedCamera> first;
    std::shared_ptr<ScriptedCamera> other;
    // The first camera's read 30 waits until the second has read 30 frames: read one after the
    // other, it would wait in vain and fail.
    first = std::make_shared<ScriptedCamera>([&](int n) {
        if (n == 1) firstAskedBeforeReading = !first->sets.empty();
        if (n == 30 && !second.awaitPoint(30)) return Read::Empty;
        return Read::Frame;
    });
    other = std::make_shared<ScriptedCamera>([&](int n) {
        // An empty list on read 1 would mean that reading began before the mode was asked for.
        if (n == 1) secondAskedBeforeReading = !other->sets.empty();
        // Each read reports its number, so the other camera is let through once this one gets to
        // 30.
        second.reach(n);
        return Read::Frame;
    });
    std::ostringstream out;
    std::ostringstream err;
    const CameraMode mode{cv::Size(64, 48), "MJPG", 0, true};
    // The devices are deliberately not in rising order: the outcomes and the output are checked to
    // follow the order given.
    const std::vector<TrialOutcome> outcomes = runTogetherTrialOn(
        {cameraOf(3, first, mode), cameraOf(1, other, mode)}, Preview::Declined, out, err);

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].compatible) << err.str();
    EXPECT_TRUE(outcomes[1].compatible);
    EXPECT_EQ(first->reads, 60);
    EXPECT_TRUE(firstAskedBeforeReading);
    EXPECT_TRUE(secondAskedBeforeReading);
    EXPECT_TRUE(first->released && other->released);
    EXPECT_EQ(out.str(),
              "3 - Camera 3\n" + opened + compatible + "1 - Camera 1\n" + opened + compatible);
    // Remarks of both cameras share one stream, so each line names its camera.
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 3: the camera took the mode asked"));
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 1: the camera took the mode asked"));
}

// DirectShow streams from the opening on: a camera opened before the one ahead of it had read
// would take the bus's bandwidth first. V4L2 streams from the first read: all are opened first.
TEST(CamerasTogether, AreOpenedInTheirTurnWhereTheOpeningStartsTheStream) {
    std::vector<std::shared_ptr<ScriptedCamera>> made;
    std::vector<int> readsBeforeOpening;  // by the camera opened before, when the next opened
    std::atomic<int> readsOfLast{-1};     // by the camera opened last, counted as its reader reads
    const auto opener = [&](bool throws) {
        return [&made, &readsBeforeOpening, &readsOfLast,
                throws]() -> std::shared_ptr<cv::VideoCapture> {
            readsBeforeOpening.push_back(readsOfLast.load());
            if (throws) throw cv::Exception(cv::Error::StsError, "no such camera", "open", "", 0);
            readsOfLast = 0;
            made.push_back(std::make_shared<ScriptedCamera>([&readsOfLast](int) {
                ++readsOfLast;
                return Read::Frame;
            }));
            return made.back();
        };
    };
    std::vector<TogetherCamera> cameras;
    for (int device : {0, 1, 2}) {
        cameras.push_back(cameraOf(device, nullptr, CameraMode{{64, 48}, "YUYV", 0, true}));
        cameras.back().open = opener(device == 1);
    }
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<TrialOutcome> outcomes =
        runTogetherTrialOn(cameras, Preview::Declined, out, err);

    // Camera 1's opening threw, told as the library's error; camera 2 still opened.
    ASSERT_EQ(readsBeforeOpening.size(), 3u);
    EXPECT_EQ(readsBeforeOpening[0], -1);
    if (openingStartsStream()) {
        EXPECT_GE(readsBeforeOpening[1], 1);
        EXPECT_GE(readsBeforeOpening[2], 1);
    } else {
        EXPECT_EQ(readsBeforeOpening[1], 0);
        EXPECT_EQ(readsBeforeOpening[2], 0);
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->setting(cv::CAP_PROP_FRAME_WIDTH), 64) << "its mode asked once opened";
    EXPECT_TRUE(outcomes[0].compatible && outcomes[2].compatible);
    EXPECT_FALSE(outcomes[1].opened);
    EXPECT_EQ(out.str(), "0 - Camera 0\n" + opened + compatible +
                             "1 - Camera 1\nDevice could not be opened.\n2 - Camera 2\n" + opened +
                             compatible);
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 1: "));
    EXPECT_THAT(err.str(), HasSubstr("no such camera"));
}

TEST(CamerasTogether, ACameraThatFailsIsReleasedAndAskedWhyWhileTheOthersStillStream) {
    Meeting asked;
    auto streaming = std::make_shared<ScriptedCamera>([&](int n) {
        if (n == 2 && !asked.awaitPoint(1)) return Read::Empty;
        return Read::Frame;
    });
    auto refused = std::make_shared<ScriptedCamera>([](int) { return Read::GrabFails; });
    bool othersStreamingWhenAsked = false;
    bool releasedWhenAsked = false;
    TogetherCamera failing = cameraOf(2, refused);
    failing.ask.whyNoFrame = onlyTells([&](const Tell& tell) {
        othersStreamingWhenAsked = !streaming->released;
        releasedWhenAsked = refused->released;
        Finding why{"open.failed"};
        why.facts["node"] = "/dev/video2";
        why.facts["error"] = "no bandwidth";
        tell(why);
        asked.reach(1);
    });
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<TrialOutcome> outcomes =
        runTogetherTrialOn({cameraOf(0, streaming), failing}, Preview::Declined, out, err);

    EXPECT_TRUE(outcomes[0].compatible);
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
    auto closed = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; }, false);
    auto open = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    TogetherCamera absent = cameraOf(0, closed);
    absent.ask.whyNotOpened = onlyTells([](const Tell& tell) {
        Finding gone{"open.gone"};
        gone.facts["node"] = "/dev/video0";
        tell(gone);
    });
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<TrialOutcome> outcomes =
        runTogetherTrialOn({absent, cameraOf(1, open)}, Preview::Declined, out, err);

    EXPECT_FALSE(outcomes[0].opened);
    EXPECT_EQ(closed->reads, 0);
    EXPECT_TRUE(outcomes[1].compatible);
    EXPECT_EQ(out.str(),
              "0 - Camera 0\nDevice could not be opened.\n1 - Camera 1\n" + opened + compatible);
    EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 0: /dev/video0 is gone"));
}

// A camera refused bandwidth: the trial's capture gives no frame, and its question says why.
TogetherCamera refusedCamera(int device, std::shared_ptr<ScriptedCamera> capture) {
    TogetherCamera refused =
        cameraOf(device, std::move(capture), CameraMode{{640, 480}, "YUYV", 30, true});
    refused.ask.whyNoFrame = [device](const Tell& tell) -> std::optional<BandwidthRefused> {
        Finding why{"open.usb-bandwidth"};
        why.facts["node"] = "/dev/video" + std::to_string(device);
        why.facts["usbDevice"] = "2-1";
        why.facts["bus"] = 2;
        why.facts["streaming"] = Facts::array();
        why.facts["reservedBytes"] = 3072;
        why.facts["periodicBytes"] = 6000;
        why.facts["controllers"] = Facts::parse(R"([{"bus": 2, "controller": "dummy_hcd.1"}])");
        tell(why);
        return BandwidthRefused{why.facts["controllers"]};
    };
    refused.ask.offers = [](cv::Size) {
        return std::vector<FormatOffer>{
            {"YUYV", "", {320, 240}, {640, 480}, 30, 30, {{{320, 240}, 30}, {{640, 480}, 30}}},
            {"MJPG", "", {640, 480}, {640, 480}, 30, 30, {{{640, 480}, 30}}}};
    };
    return refused;
}

// Each camera's lines that read it, by the camera and its format, as they were asked for.
std::vector<std::string> codeAsked;
// Only notes the request, as "2:MJPG" for camera 2 in MJPG, and returns no findings, so the list
// shows for which cameras and modes code was wanted.
std::function<Findings(const CameraMode&, const std::string&)> codeOf(int device) {
    return [device](const CameraMode& mode, const std::string&) {
        codeAsked.push_back(std::to_string(device) + ":" + mode.fourcc);
        return Findings{};
    };
}

TEST(CamerasTogether, ARefusedCameraIsReadAgainBesideTheOthersUntilAModeStreams) {
    const struct {
        const char* name;
        const char* streamsIn;  // the format the refused camera streams in beside the other
        const char* id;
        std::vector<std::string> code;
        int reopened;  // captures opened anew for the cameras read together again
    } cases[] = {
        // The first lines are the trial's, for camera 0's mode taken.
        {"MJPG streams", "MJPG", "together.way-out", {"0:YUYV", "0:YUYV", "2:MJPG"}, 2},
        {"nothing streams", "none", "together.no-way-out", {"0:YUYV"}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codeAsked.clear();
        TogetherCamera streaming =
            cameraOf(0, std::make_shared<ScriptedCamera>([](int) { return Read::Frame; }),
                     CameraMode{{64, 48}, "YUYV", 0, true});
        streaming.ask.modeCode = codeOf(0);
        TogetherCamera refused =
            refusedCamera(2, std::make_shared<ScriptedCamera>([](int) { return Read::GrabFails; }));
        refused.ask.modeCode = codeOf(2);
        std::vector<std::pair<int, std::shared_ptr<ScriptedCamera>>> reopened;
        const std::string streamsIn = c.streamsIn;
        // Camera 0's reads since it was last opened, as its reader counts them.
        auto readsOfZero = std::make_shared<std::atomic<int>>(0);
        bool openedAheadOfItsTurn = false;
        const CameraOpener reopen = [&](int device, int) {
            if (device == 0) *readsOfZero = 0;
            if (device == 2 && *readsOfZero == 0) openedAheadOfItsTurn = true;
            // Camera 2 streams only in the format named, as the FOURCC set says.
            auto self = std::make_shared<std::weak_ptr<ScriptedCamera>>();
            auto camera =
                std::make_shared<ScriptedCamera>([device, streamsIn, self, readsOfZero](int) {
                    if (device == 0) {
                        ++*readsOfZero;
                        return Read::Frame;
                    }
                    const int fourcc = static_cast<int>(self->lock()->setting(cv::CAP_PROP_FOURCC));
                    const std::string set{char(fourcc & 0xff), char((fourcc >> 8) & 0xff),
                                          char((fourcc >> 16) & 0xff), char((fourcc >> 24) & 0xff)};
                    return set == streamsIn ? Read::Frame : Read::GrabFails;
                });
            *self = camera;
            reopened.emplace_back(device, camera);
            return std::shared_ptr<cv::VideoCapture>(camera);
        };
        std::ostringstream out;
        std::ostringstream err;
        const std::vector<TrialOutcome> outcomes =
            runTogetherTrialOn({streaming, refused}, Preview::Declined, out, err, reopen);

        EXPECT_FALSE(outcomes[1].compatible) << "the verdict is the trial's";
        EXPECT_THAT(err.str(), HasSubstr("webcam-check: camera 2: reading camera 2 again beside "
                                         "camera 0, in 3 modes"));
        ASSERT_FALSE(outcomes[1].findings.empty());
        EXPECT_EQ(outcomes[1].findings.back().id, c.id);
        EXPECT_EQ(codeAsked, c.code);
        ASSERT_EQ(static_cast<int>(reopened.size()), c.reopened);
        EXPECT_EQ(openedAheadOfItsTurn, !openingStartsStream())
            << "camera 2 is opened once camera 0 had read only where the opening streams";
        for (const auto& [device, camera] : reopened) {
            // A release that outlasts the platform's wait for it (a slow first COM start under
            // wine) goes on in the background: it is waited for here, within a bound.
            for (int wait = 0; wait < 300 && !camera->released; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            EXPECT_TRUE(camera->released) << "camera " << device;
            if (device == 0) {
                EXPECT_EQ(camera->setting(cv::CAP_PROP_FRAME_WIDTH), 64) << "in its own mode";
            }
        }
    }
}

}  // namespace
