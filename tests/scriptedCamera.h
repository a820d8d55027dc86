// A camera faked by subclassing the library's capture type: the test decides every read.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "diagnosis/openFailure.h"

// What read n of the scripted camera does.
enum class Read {
    Frame,      // delivers a usable frame
    Empty,      // reports failure and leaves the frame empty
    Stale,      // fills the frame with a full-size old buffer but reports failure
    GrabFails,  // the grab itself reports failure
    NoColumns,  // reports success with a frame that has rows and no columns
    Throws,     // the library raises its error
    ThrowsOther,
};

// A small picture as a camera in a room gives it: texture, and noise that differs every time.
inline cv::Mat usableFrame() {
    cv::Mat frame(48, 64, CV_8UC3);
    cv::randu(frame, cv::Scalar(40, 60, 80), cv::Scalar(200, 220, 240));
    return frame;
}

// The thread the preview window belongs to: the tests' own, which starts them. A Win32 window
// answers another thread's questions only through its own thread, which may be waiting itself:
// the window library is asked from that thread alone, and elsewhere nothing is shown.
inline const std::thread::id windowThread = std::this_thread::get_id();

// Whether "Preview" exists, in automatic size. Qt answers -1 for a window it does not
// know, and throws when it has no window at all.
inline bool previewWindowOpen() {
    if (std::this_thread::get_id() != windowThread) return false;
    try {
        return cv::getWindowProperty("Preview", cv::WND_PROP_AUTOSIZE) == cv::WINDOW_AUTOSIZE;
    } catch (const cv::Exception&) {
        return false;
    }
}

class ScriptedCamera : public cv::VideoCapture {
public:
    // Read n, counted from 1, does script(n).
    explicit ScriptedCamera(std::function<Read(int)> script, bool opens = true)
        : script_(std::move(script)), opens_(opens) {}

    bool isOpened() const override {
        if (throwOnOpenCheck) throw cv::Exception(cv::Error::StsError, "no camera", "", "", 0);
        return opens_ && !released;
    }

    bool grab() override {
        ++reads;
        if (previewWindowOpen()) ++readsWithWindow;
        current_ = script_(reads);
        switch (current_) {
            case Read::GrabFails:
                return false;
            case Read::Throws:
                throw cv::Exception(cv::Error::StsError, "camera gone", "grab", "", 0);
            case Read::ThrowsOther:
                throw 42;
            default:
                return true;
        }
    }

    bool retrieve(cv::OutputArray image, int = 0) override {
        switch (current_) {
            case Read::Frame:
            case Read::Stale: {
                cv::Mat frame = picture.empty() ? usableFrame() : picture;
                if (takesSize && setting(cv::CAP_PROP_FRAME_WIDTH) > 0 &&
                    setting(cv::CAP_PROP_FRAME_HEIGHT) > 0) {
                    cv::resize(frame, frame,
                               cv::Size(static_cast<int>(setting(cv::CAP_PROP_FRAME_WIDTH)),
                                        static_cast<int>(setting(cv::CAP_PROP_FRAME_HEIGHT))));
                }
                frame.copyTo(image);
                return current_ == Read::Frame;
            }
            case Read::NoColumns:
                cv::Mat(48, 0, CV_8UC3).copyTo(image);
                return true;
            default:
                image.release();
                return false;
        }
    }

    double get(int property) const override {
        if (property == cv::CAP_PROP_POS_MSEC && timestamp) return timestamp(reads);
        if (property == cv::CAP_PROP_FPS) return fps;
        if (property == cv::CAP_PROP_BACKEND) return backend;
        if (setting(property) > 0) return setting(property);
        return cv::VideoCapture::get(property);
    }

    // Keeps what was set, in order; the last value of each property is what get() reports.
    bool set(int property, double value) override {
        sets.emplace_back(property, value);
        return true;
    }

    // The last value set of `property`; 0 when none was.
    double setting(int property) const {
        for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
            if (set->first == property) return set->second;
        }
        return 0;
    }

    void release() override {
        if (onRelease) onRelease();
        if (throwOnRelease) throw cv::Exception(cv::Error::StsError, "stuck", "release", "", 0);
        // Released first: asking the window library from a release thread may wait on it.
        released = true;
        windowOpenAtRelease = previewWindowOpen();
        outputAtRelease = out ? out->str() : "";
    }

    cv::Mat picture;         // what every frame shows, when set; otherwise a live usableFrame()
    bool takesSize = false;  // frames come in the size set, when one was
    int backend = 0;         // the back end it says it is (cv::CAP_V4L2)
    std::vector<std::pair<int, double>> sets;
    std::function<double(int)> timestamp;  // the driver's time of frame n in ms; unset: none
    double fps = 0;                        // the rate the camera is set to; 0: not told
    std::function<void()> onRelease;
    bool throwOnOpenCheck = false;
    bool throwOnRelease = false;
    int reads = 0;
    int readsWithWindow = 0;
    // Set by whichever thread releases it: a release may go on in the background past its wait.
    std::atomic<bool> released{false};
    bool windowOpenAtRelease = false;
    std::string outputAtRelease;
    const std::ostringstream* out = nullptr;

private:
    std::function<Read(int)> script_;
    bool opens_;
    Read current_ = Read::Empty;
};

// A question of why a camera failed that only tells what `tells` tells: no want of USB bandwidth.
inline std::function<std::optional<BandwidthRefused>(const Tell&)> onlyTells(
    std::function<void(const Tell&)> tells) {
    return [tells](const Tell& tell) -> std::optional<BandwidthRefused> {
        tells(tell);
        return std::nullopt;
    };
}
