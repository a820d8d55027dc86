// Reads a camera at a program's pace and notes when each frame was made and when it was had.
#include "capture/freshness/paceRead.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <thread>

#include "capture/errorDiversion.h"
#include "diagnosis/libraryMessages.h"

namespace {

using Clock = std::chrono::steady_clock;

// No read takes more frames than this, however short the work.
constexpr std::size_t mostFrames = 400;
// A reader thread's frame is waited for this long before the read counts as ended.
constexpr auto longestWait = std::chrono::seconds(3);

double nowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void work(double workMs) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(workMs));
}

// The frames a remedy hands over, one a call; false once the camera gave none.
using NextFrame = std::function<bool(cv::Mat& frame, double& timestampMs)>;

// Takes frames from `next` with the work between them, until the plan's time after the first
// has gone.
void takeFrames(PaceRead& read, const PacePlan& plan, const NextFrame& next) {
    cv::Mat frame;
    double firstMs = -1;
    while (read.frames.size() < mostFrames) {
        double timestampMs = 0;
        if (!next(frame, timestampMs) || frame.empty()) break;
        const double handed = nowMs();
        read.frames.push_back({handed, timestampMs});
        if (firstMs < 0) firstMs = handed;
        if (handed - firstMs >= plan.seconds * 1000) break;
        work(plan.workMs);
    }
    if (read.frames.size() > 1) {
        read.seconds = (read.frames.back().handedMs - read.frames.front().handedMs) / 1000;
    }
}

// A thread reads every frame and keeps only the newest; the program takes the newest it has
// not had yet, waiting for one when it has had them all.
void takeFromReaderThread(cv::VideoCapture& capture, PaceRead& read, const PacePlan& plan) {
    std::mutex lock;
    std::condition_variable came;
    cv::Mat newest;
    double newestTimestamp = 0;
    bool unseen = false;
    bool ended = false;
    bool stop = false;
    std::string error;
    std::thread reader([&] {
        cv::Mat frame;
        while (true) {
            bool ok = false;
            double timestamp = 0;
            try {
                ok = capture.read(frame) && !frame.empty();
                timestamp = capture.get(cv::CAP_PROP_POS_MSEC);
            } catch (const std::exception& raised) {
                std::lock_guard<std::mutex> hold(lock);
                error = raised.what();
            }
            std::lock_guard<std::mutex> hold(lock);
            if (!ok || stop) {
                ended = true;
                came.notify_all();
                return;
            }
            cv::swap(frame, newest);
            newestTimestamp = timestamp;
            unseen = true;
            came.notify_all();
        }
    });
    takeFrames(read, plan, [&](cv::Mat& frame, double& timestampMs) {
        std::unique_lock<std::mutex> hold(lock);
        if (!came.wait_for(hold, longestWait, [&] { return unseen || ended; }) || !unseen) {
            return false;
        }
        newest.copyTo(frame);
        timestampMs = newestTimestamp;
        unseen = false;
        return true;
    });
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    reader.join();
    if (read.error.empty()) read.error = error;
}

void readBy(cv::VideoCapture& capture, PaceRead& read, const PacePlan& plan) {
    if (plan.remedy == remedies::bufferOne) {
        read.bufferSizeSet = capture.set(cv::CAP_PROP_BUFFERSIZE, 1);
    }
    if (plan.remedy == remedies::readerThread) {
        takeFromReaderThread(capture, read, plan);
    } else {
        const int grabs = plan.remedy == remedies::grabAhead ? std::max(1, plan.grabs) : 1;
        read.grabsPerFrame = grabs;
        takeFrames(read, plan, [&](cv::Mat& frame, double& timestampMs) {
            // Frames grabbed past are never converted: only the last is retrieved.
            for (int k = 0; k < grabs; ++k) {
                if (!capture.grab()) return false;
            }
            if (!capture.retrieve(frame)) return false;
            timestampMs = capture.get(cv::CAP_PROP_POS_MSEC);
            return true;
        });
    }
    // The queue's length the driver granted, known once the stream started.
    const double buffers = capture.get(cv::CAP_PROP_BUFFERSIZE);
    if (buffers > 0) read.buffers = buffers;
    const double fps = capture.get(cv::CAP_PROP_FPS);
    if (fps > 0) read.periodMs = 1000 / fps;
}

// Puts standard error back, with what the libraries wrote meanwhile sorted into `read`.
void endDiversion(DivertedErrors& diverted, PaceRead& read) {
    passThrough(diverted,
                sortLibraryOutput(read.library, restoreStandardError(diverted), openCvLogAsked()));
}

}  // namespace

PaceRead readAtPace(const CameraOpener& open, int deviceIndex, int api,
                    const std::optional<CameraMode>& mode, const PacePlan& plan) {
    PaceRead read;
    read.remedy = plan.remedy;
    read.backend = backendNameOf(api);
    // What the libraries write meanwhile (a buffer size refused) is kept, not shown.
    DivertedErrors diverted = divertStandardError();
    try {
        const std::shared_ptr<cv::VideoCapture> capture = open(deviceIndex, api);
        read.opened = capture && capture->isOpened();
        if (read.opened) {
            // Opened with no back end named: the one OpenCV took.
            if (api == cv::CAP_ANY) {
                read.backend = backendNameOf(static_cast<int>(capture->get(cv::CAP_PROP_BACKEND)));
            }
            if (mode) askForMode(*capture, *mode);
            readBy(*capture, read, plan);
            capture->release();
        }
    } catch (const std::exception& error) {
        read.error = error.what();
    }
    endDiversion(diverted, read);
    return read;
}

PaceRead readPipelineAtPace(const PipelineOpener& open, const std::string& pipeline,
                            const PacePlan& plan) {
    PaceRead read;
    read.remedy = plan.remedy;
    read.backend = backendNameOf(cv::CAP_GSTREAMER);
    read.pipeline = pipeline;
    DivertedErrors diverted = divertStandardError();
    try {
        const std::shared_ptr<cv::VideoCapture> capture = open(pipeline);
        read.opened = capture && capture->isOpened();
        if (read.opened) {
            takeFrames(read, plan, [&](cv::Mat& frame, double& timestampMs) {
                timestampMs = 0;  // the pipeline's position, not the frame's time
                return capture->read(frame);
            });
            capture->release();
        }
    } catch (const std::exception& error) {
        read.error = error.what();
    }
    endDiversion(diverted, read);
    return read;
}
