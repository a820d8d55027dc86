// The reads at a program's pace on a camera that queues its frames as a V4L2 driver does: the
// plan said first, each remedy read in turn, the freshest named; a back end that refuses the
// buffer's size or tells no frame's time.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>
#include <vector>

#include "capture/freshness/freshness.h"
#include "diagnosis/words/sentences.h"

namespace {

using Clock = std::chrono::steady_clock;

double nowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// A camera that makes a frame every `periodMs` into a queue of buffers: a frame made while
// every buffer is full is lost, and a grab takes the oldest queued, waiting for one when none
// is. Its frames' times are on the steady clock, as V4L2's are.
class QueuedCamera : public cv::VideoCapture {
public:
    QueuedCamera(double periodMs, int leastBuffers, bool takesBufferSize, bool tellsTime)
        : periodMs_(periodMs),
          least_(leastBuffers),
          takesBufferSize_(takesBufferSize),
          tellsTime_(tellsTime) {}

    bool isOpened() const override { return true; }
    void release() override {}

    bool grab() override {
        std::lock_guard<std::mutex> hold(lock_);
        if (startMs_ < 0) startMs_ = nowMs();
        fill();
        if (queue_.empty()) {
            const double due = startMs_ + static_cast<double>(made_ + 1) * periodMs_;
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(due - nowMs()));
            fill();
        }
        if (queue_.empty()) return false;
        currentMs_ = queue_.front();
        queue_.pop_front();
        return true;
    }

    bool retrieve(cv::OutputArray image, int = 0) override {
        cv::Mat(24, 32, CV_8UC3, cv::Scalar(90, 120, 150)).copyTo(image);
        return true;
    }

    bool read(cv::OutputArray image) override { return grab() && retrieve(image); }

    bool set(int property, double value) override {
        if (property != cv::CAP_PROP_BUFFERSIZE || !takesBufferSize_) return false;
        std::lock_guard<std::mutex> hold(lock_);
        buffers_ = std::max(static_cast<int>(value), least_);
        return true;
    }

    double get(int property) const override {
        std::lock_guard<std::mutex> hold(lock_);
        if (property == cv::CAP_PROP_POS_MSEC) return tellsTime_ ? currentMs_ : 0;
        if (property == cv::CAP_PROP_BUFFERSIZE) return takesBufferSize_ ? buffers_ : 0;
        if (property == cv::CAP_PROP_FPS) return 1000 / periodMs_;
        return 0;
    }

private:
    // The frames made since the last look go into free buffers; one buffer is the program's.
    void fill() {
        const long long due = static_cast<long long>((nowMs() - startMs_) / periodMs_);
        for (; made_ < due; ++made_) {
            if (static_cast<int>(queue_.size()) < buffers_ - 1) {
                queue_.push_back(startMs_ + static_cast<double>(made_ + 1) * periodMs_);
            }
        }
    }

    const double periodMs_;
    const int least_;
    const bool takesBufferSize_;
    const bool tellsTime_;
    mutable std::mutex lock_;
    int buffers_ = 4;
    double startMs_ = -1;
    long long made_ = 0;
    std::deque<double> queue_;
    double currentMs_ = 0;
};

constexpr double periodMs = 20;
constexpr double workMs = 100;

struct Told {
    Findings findings;
    Tell tell() {
        return [this](Finding finding) { findings.push_back(std::move(finding)); };
    }
};

FreshnessWorld queuedWorld(int leastBuffers, bool takesBufferSize, bool tellsTime,
                           std::vector<int>* opened) {
    FreshnessWorld world;
    world.open = [=](int, int api) -> std::shared_ptr<cv::VideoCapture> {
        opened->push_back(api);
        return std::make_shared<QueuedCamera>(periodMs, leastBuffers, takesBufferSize, tellsTime);
    };
    world.shortestWindowSeconds = 0.8;
    return world;
}

FreshnessCamera camera() {
    FreshnessCamera camera;
    camera.deviceIndex = 0;
    camera.api = cv::CAP_V4L2;
    camera.taken = CameraMode{cv::Size(640, 480), "YUYV", 1000 / periodMs, true};
    camera.periodMs = periodMs;
    return camera;
}

double medianAge(const Finding& read) { return read.facts["medianAgeMs"].get<double>(); }

TEST(Freshness, EachRemedyIsReadAtTheProgramsPaceAndTheFreshestNamed) {
    std::vector<int> opened;
    Told told;
    const Freshness fresh =
        readForFreshness(camera(), workMs, queuedWorld(2, true, true, &opened), told.tell());
    // Said first: what is read, and how long it takes at most.
    ASSERT_GE(told.findings.size(), 6u);
    EXPECT_EQ(told.findings[0].id, "waiting");
    EXPECT_EQ(told.findings[0].facts["step"], "fresh");
    EXPECT_EQ(told.findings[0].facts["reads"], 4);
    EXPECT_LE(told.findings[0].facts["seconds"].get<double>(), freshnessBudgetSeconds);
    ASSERT_EQ(fresh.reads.size(), 4u);
    EXPECT_EQ(opened, std::vector<int>(4, cv::CAP_V4L2));
    const std::vector<std::string> order = {remedies::asItComes, remedies::bufferOne,
                                            remedies::readerThread, remedies::grabAhead};
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(fresh.reads[k].remedy, order[k]);
        EXPECT_EQ(told.findings[k + 1].id, "fresh.read");
    }
    // The driver granted 2 of the 1 asked; the grabs go one past the 4 buffers as it came.
    EXPECT_EQ(fresh.reads[1].bufferSizeSet, true);
    EXPECT_DOUBLE_EQ(fresh.reads[1].buffers, 2);
    EXPECT_EQ(fresh.reads[3].grabsPerFrame, 5);
    // By rank, which a busy machine keeps: the queue of four oldest, two buffers between,
    // the thread's newest frame freshest.
    const double queued = medianAge(told.findings[1]);
    const double oneBuffer = medianAge(told.findings[2]);
    const double thread = medianAge(told.findings[3]);
    EXPECT_GT(queued, oneBuffer + periodMs);
    EXPECT_GT(oneBuffer, thread + periodMs);
    EXPECT_GT(queued, 2 * workMs);
    const Finding& named = told.findings[5];
    ASSERT_EQ(named.id, "fresh.best");
    const std::string remedy = named.facts["remedy"];
    EXPECT_TRUE(remedy == remedies::readerThread || remedy == remedies::grabAhead) << remedy;
    EXPECT_EQ(told.findings[6].id, "fresh.code");
    EXPECT_EQ(told.findings[7].id, "fresh.code");
    EXPECT_EQ(fresh.findings.size(), told.findings.size());  // the plan too
}

TEST(Freshness, ABackEndThatRefusesTheBufferAndTellsNoTimeGetsOnlyItsAnswerAsked) {
    std::vector<int> opened;
    Told told;
    const Freshness fresh =
        readForFreshness(camera(), workMs, queuedWorld(1, false, false, &opened), told.tell());
    // Without the frames' own times, what a thread or grabbing ahead gives cannot be told.
    ASSERT_EQ(fresh.reads.size(), 2u);
    EXPECT_EQ(fresh.reads[1].remedy, remedies::bufferOne);
    EXPECT_EQ(fresh.reads[1].bufferSizeSet, false);
    ASSERT_FALSE(told.findings.empty());
    EXPECT_EQ(told.findings.back().id, "fresh.none");
    EXPECT_EQ(told.findings.back().facts["reason"], "no-ages");
}

TEST(Freshness, GStreamersOwnPipelinesAreReadWhereProgramsGetGStreamer) {
    std::vector<int> opened;
    std::vector<std::string> pipelines;
    std::vector<std::string> openedPipelines;
    FreshnessWorld world = queuedWorld(1, true, true, &opened);
    world.openPipeline = [&](const std::string& pipeline) -> std::shared_ptr<cv::VideoCapture> {
        openedPipelines.push_back(pipeline);
        return std::make_shared<QueuedCamera>(periodMs, 1, false, false);
    };
    world.pipelineAges = [&](const std::string& pipeline, double, double) {
        pipelines.push_back(pipeline);
        PaceRead read;
        read.backend = "GSTREAMER";
        read.opened = true;
        for (int k = 0; k < 6; ++k) read.frames.push_back({1000.0 + 120 * k, 990.0 + 120 * k});
        return std::optional<PaceRead>(read);
    };
    FreshnessCamera asTaken = camera();
    asTaken.node = "/dev/video0";
    asTaken.programBackend = "GSTREAMER";
    Told told;
    const Freshness fresh = readForFreshness(asTaken, workMs, world, told.tell());
    EXPECT_EQ(told.findings[0].facts["reads"], 6);
    ASSERT_EQ(fresh.reads.size(), 6u);
    EXPECT_EQ(fresh.reads[4].backend, "GSTREAMER");
    EXPECT_EQ(fresh.reads[4].remedy, remedies::asItComes);
    EXPECT_EQ(fresh.reads[5].remedy, remedies::appsinkDrop);
    const std::string dropping =
        "v4l2src device=/dev/video0 ! video/x-raw,format=YUY2,width=640,height=480,"
        "framerate=50/1 ! videoconvert ! appsink drop=true max-buffers=1 sync=false";
    // OpenCV opens the pipeline a program would give it; its ages come from the same pipeline
    // with the sink's caps as OpenCV sets them.
    EXPECT_EQ(openedPipelines, std::vector<std::string>{dropping});
    ASSERT_EQ(pipelines.size(), 2u);
    EXPECT_EQ(pipelines[0],
              "v4l2src device=/dev/video0 ! videoconvert ! video/x-raw,format=BGR ! appsink "
              "drop=true max-buffers=1 sync=false");
    EXPECT_EQ(pipelines[1],
              "v4l2src device=/dev/video0 ! video/x-raw,format=YUY2,width=640,height=480,"
              "framerate=50/1 ! videoconvert ! video/x-raw,format=BGR ! appsink drop=true "
              "max-buffers=1 sync=false");
    EXPECT_EQ(fresh.reads[5].pipeline, dropping);
}

TEST(Freshness, WhatProgramsGetIsReadOnlyWhereItIsAnotherBackEnd) {
    // Another back end that is not GStreamer: read with none named, and asked one buffer.
    std::vector<int> opened;
    FreshnessCamera asTaken = camera();
    asTaken.programBackend = "MSMF";
    Told told;
    const Freshness fresh =
        readForFreshness(asTaken, workMs, queuedWorld(1, true, true, &opened), told.tell());
    EXPECT_EQ(opened, (std::vector<int>{cv::CAP_V4L2, cv::CAP_V4L2, cv::CAP_V4L2, cv::CAP_V4L2,
                                        cv::CAP_ANY, cv::CAP_ANY}));
    ASSERT_EQ(fresh.reads.size(), 6u);
    EXPECT_EQ(fresh.reads[5].remedy, remedies::bufferOne);
}

// At any work up to 10 s the remedies are read, each of two frames at least, within a bound said
// first: 20 s, or four reads of two frames where the work is longer; a long work reads grabbing
// ahead and a thread before one buffer; what did not fit is said, with the bound.
TEST(Freshness, AnyWorkReadsTheRemediesAndSaysWhatDidNotFit) {
    const struct {
        double workMs;
        const char* programBackend;
        std::size_t reads;
        std::vector<std::string> leftOut;
        double boundSeconds;
    } cases[] = {
        {150, "GSTREAMER", 6, {}, 20},
        {2000, "", 4, {}, 20},
        {2000, "GSTREAMER", 5, {remedies::appsinkDrop}, 20},
        {3000, "GSTREAMER", 4, {remedies::asItComes, remedies::appsinkDrop}, 20},
        {10000, "", 4, {}, 45},
        {10000, "GSTREAMER", 4, {remedies::asItComes, remedies::appsinkDrop}, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workMs);
        std::vector<int> opened;
        Told told;
        FreshnessWorld world = queuedWorld(1, true, false, &opened);
        world.open = [&](int, int api) -> std::shared_ptr<cv::VideoCapture> {
            opened.push_back(api);
            return nullptr;  // nothing opens: no time goes by
        };
        FreshnessCamera asked = camera();
        asked.programBackend = c.programBackend;
        asked.node = "/dev/video0";
        const Freshness fresh = readForFreshness(asked, c.workMs, world, told.tell());
        ASSERT_FALSE(told.findings.empty());
        EXPECT_EQ(told.findings[0].id, "waiting");
        EXPECT_EQ(told.findings[0].facts["reads"], c.reads);
        EXPECT_LE(told.findings[0].facts["seconds"].get<double>(), c.boundSeconds);
        std::vector<std::string> leftOut;
        for (const Finding& finding : told.findings) {
            if (finding.id != "fresh.left-out") continue;
            for (const Facts& read : finding.facts["reads"]) leftOut.push_back(read["remedy"]);
            EXPECT_EQ(sentenceOf(finding).find("left out"), 0u) << sentenceOf(finding);
        }
        EXPECT_EQ(leftOut, c.leftOut);
        EXPECT_FALSE(fresh.reads.empty());
        EXPECT_FALSE(fresh.reads[0].opened);
    }
}

}  // namespace
