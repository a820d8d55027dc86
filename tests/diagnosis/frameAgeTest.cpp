// The ages of the frames a program gets at its own pace, the remedy named, and their words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/frameAge.h"
#include "diagnosis/programLines.h"
#include "diagnosis/words/sentences.h"

namespace {

constexpr double period = 40;  // a camera at 25 fps

// A read of `count` frames handed over every `everyMs`, each `ageMs` old by a driver that
// stamps the frames on the steady clock; `stampedMs` 0: the driver tells no time.
PaceRead paced(const char* remedy, double ageMs, double everyMs = 200, int count = 12,
               const char* backend = "V4L2", double stampedMs = -1) {
    PaceRead read;
    read.remedy = remedy;
    read.backend = backend;
    read.opened = true;
    for (int k = 0; k < count; ++k) {
        const double handed = 5000 + k * everyMs;
        read.frames.push_back({handed, stampedMs >= 0 ? stampedMs : handed - ageMs});
    }
    return read;
}

TEST(FrameAge, FiguresFromTheDriversTimes) {
    const struct {
        const char* name;
        PaceRead read;
        double medianMs;
        double fps;
        long long skipped;
    } cases[] = {
        // Four buffers stood full: every frame 550 ms old, four of five frames never seen.
        {"Queued", paced(remedies::asItComes, 550), 550, 5, 4 * 9},
        {"Fresh", paced(remedies::readerThread, 12), 12, 5, 4 * 9},
        // A driver that stamps a frame with the time it was due, a little after it was had.
        {"StampedAhead", paced(remedies::grabAhead, -25), 0, 5, 4 * 9},
        // Stamped far ahead: not the steady clock, no age.
        {"AnotherClock", paced(remedies::asItComes, -3000), -1, 5, 0},
        {"NotTold", paced(remedies::asItComes, 0, 200, 12, "DSHOW", 0), -1, 5, 0},
        // Every frame the camera made: the program kept up.
        {"EveryFrame", paced(remedies::asItComes, 30, 40, 30), 30, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AgeFigures figures = ageFigures(c.read, period);
        EXPECT_EQ(figures.frames, static_cast<int>(c.read.frames.size()) - 2);
        EXPECT_DOUBLE_EQ(figures.medianMs, c.medianMs);
        EXPECT_NEAR(figures.fps, c.fps, 0.01);
        EXPECT_EQ(figures.skipped, c.skipped);
    }
}

TEST(FrameAge, TheFirstFramesWaitForTheStreamAndAreLeftOut) {
    PaceRead read = paced(remedies::asItComes, 550);
    read.frames[0].timestampMs = read.frames[0].handedMs - 5;
    read.frames[1].timestampMs = read.frames[1].handedMs - 200;
    EXPECT_DOUBLE_EQ(ageFigures(read, period).medianMs, 550);
    EXPECT_DOUBLE_EQ(ageFigures(read, period).worstMs, 550);
    // Too few to leave two out: only the first, which came as the stream started, as at a
    // long work, where each read takes two frames.
    PaceRead brief = paced(remedies::asItComes, 550, 200, 3);
    brief.frames[0].timestampMs = brief.frames[0].handedMs - 5;
    EXPECT_EQ(ageFigures(brief, period).frames, 2);
    EXPECT_DOUBLE_EQ(ageFigures(brief, period).medianMs, 550);
    PaceRead pair = paced(remedies::asItComes, 2000, 2000, 2);
    pair.frames[0].timestampMs = pair.frames[0].handedMs - 5;
    EXPECT_EQ(ageFigures(pair, period).frames, 1);
    EXPECT_DOUBLE_EQ(ageFigures(pair, period).medianMs, 2000);
    // The queue of four the driver granted came in a burst, fresher: it is left out.
    PaceRead burst = paced(remedies::asItComes, 550, 200, 12);
    burst.buffers = 4;
    for (int k = 0; k < 5; ++k) burst.frames[k].timestampMs = burst.frames[k].handedMs - 40 * k;
    EXPECT_EQ(ageFigures(burst, period).frames, 7);
    EXPECT_DOUBLE_EQ(ageFigures(burst, period).medianMs, 550);
}

// A read during which the camera sent nothing for a while is told so, and measures no remedy.
TEST(FrameAge, AStallDuringAReadIsToldAndIsNoBaseline) {
    PaceRead stalled = paced(remedies::asItComes, 550);
    for (std::size_t k = 6; k < stalled.frames.size(); ++k) {
        stalled.frames[k].handedMs += 8000;
        stalled.frames[k].timestampMs += 8000;
    }
    EXPECT_DOUBLE_EQ(ageFigures(stalled, period, 2, 150).stallMs, 8000 + 200 - 150);
    // The camera made no frame while it stalled: those 8 s are no frames missed.
    EXPECT_EQ(ageFigures(stalled, period, 2, 150).skipped, 4 * 8);
    EXPECT_DOUBLE_EQ(ageFigures(paced(remedies::asItComes, 550), period, 2, 150).stallMs, 0);
    const Findings findings =
        judgeFreshness(0, 150, period, {stalled, paced(remedies::readerThread, 30)});
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(sentenceOf(findings[0]),
              "read through V4L2 as the frames come: 550 ms old, 13.8 periods (median of 10, worst "
              "550 ms); 0.9 fps, 32 frames unseen; a stall of 8050 ms: no baseline");
    EXPECT_EQ(findings[2].facts["reason"], "stalled");
    EXPECT_EQ(sentenceOf(findings[2]),
              "no remedy named for camera 0: it sent nothing for 8050 ms while read as the frames "
              "come, so that read measures no remedy");
}

TEST(FrameAge, AReadInItsOwnModeIsJudgedByItsOwnPeriod) {
    // GStreamer read the camera at 2 fps: a frame every 500 ms, none skipped.
    PaceRead read = paced(remedies::asItComes, 500, 500, 8, "GSTREAMER");
    read.periodMs = 500;
    const AgeFigures figures = ageFigures(read, period);
    EXPECT_EQ(figures.skipped, 0);
    const Finding told = paceReadFinding(0, read, figures, 150, period);
    EXPECT_DOUBLE_EQ(told.facts["periodMs"].get<double>(), 500);
}

// The remedy named, or why none is, from each read's median age and rate.
TEST(FrameAge, TheFreshestRemedyWorthItsCostIsNamed) {
    PaceRead refused = paced(remedies::bufferOne, 20);
    refused.bufferSizeSet = false;
    PaceRead granted = paced(remedies::bufferOne, 30);
    granted.bufferSizeSet = true;
    granted.buffers = 2;
    const struct {
        const char* name;
        std::vector<PaceRead> reads;
        std::string named;  // the remedy, or "none: " and why
    } cases[] = {
        {"TheThreadIsFreshest",
         {paced(remedies::asItComes, 550), paced(remedies::bufferOne, 250),
          paced(remedies::readerThread, 10)},
         remedies::readerThread},
        {"OneBufferAboutAsFreshIsCheaper",
         {paced(remedies::asItComes, 550), granted, paced(remedies::readerThread, 15)},
         remedies::bufferOne},
        {"FresherButFewerFramesIsNoCure",
         {paced(remedies::asItComes, 550), paced(remedies::grabAhead, 5, 300)},
         "none: none-fresher"},
        {"ARefusedBufferSizeCuredNothing",
         {paced(remedies::asItComes, 550), refused},
         "none: none-fresher"},
        // Reading and converting cannot keep up: the thread gives frames as old.
        {"TheThreadDoesNotHelpASlowRead",
         {paced(remedies::asItComes, 90), paced(remedies::readerThread, 80)},
         "none: none-fresher"},
        {"FreshAlready",
         {paced(remedies::asItComes, 30), paced(remedies::readerThread, 10)},
         "none: fresh-already"},
        {"NoAgesNoName",
         {paced(remedies::asItComes, 0, 200, 12, "DSHOW", 0),
          paced(remedies::bufferOne, 0, 200, 12, "DSHOW", 0)},
         "none: no-ages"},
        // GStreamer's own pipeline is measured against what cv::VideoCapture(k) gets there.
        {"TheDroppingPipelineAgainstGStreamer",
         {paced(remedies::asItComes, 550), paced(remedies::asItComes, 500, 200, 12, "GSTREAMER"),
          paced(remedies::appsinkDrop, 60, 200, 12, "GSTREAMER")},
         remedies::appsinkDrop},
        {"NothingToMeasureAgainst", {paced(remedies::readerThread, 10)}, "none: no-ages"},
        // Fresher by more than half a period, but still 100 periods old: nothing was cured.
        {"StillSecondsOldIsNoCure",
         {paced(remedies::asItComes, 4050), paced(remedies::readerThread, 4000)},
         "none: none-fresher"},
        // At the program's pace and three periods besides, the frames are as fresh as it gets.
        {"AsFreshAsThePaceAllows",
         {paced(remedies::asItComes, 550), paced(remedies::bufferOne, 270)},
         remedies::bufferOne},
        // What cv::VideoCapture(k) gets through GStreamer is as fresh as the remedy: that is
        // said first, and the remedy named for a program that reads through V4L2.
        {"WhatAProgramGetsByDefaultIsFreshAlready",
         {paced(remedies::asItComes, 550), paced(remedies::readerThread, 47),
          paced(remedies::asItComes, 59, 200, 12, "GSTREAMER")},
         remedies::readerThread},
        // The dropping pipeline, in the trial's mode, against the trial's back end in that mode,
        // which was fresh already: GStreamer's own pipeline in its largest mode is no baseline.
        {"TheDroppingPipelineAgainstTheTrialsModeOnly",
         {paced(remedies::asItComes, 0), paced(remedies::asItComes, 501, 500, 12, "GSTREAMER"),
          paced(remedies::appsinkDrop, 41, 200, 12, "GSTREAMER")},
         "none: fresh-already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Findings findings = judgeFreshness(0, 150, period, c.reads);
        ASSERT_EQ(findings.size() >= c.reads.size(), true);
        for (std::size_t k = 0; k < c.reads.size(); ++k) EXPECT_EQ(findings[k].id, "fresh.read");
        const bool byDefault = findings[c.reads.size()].id == "fresh.default-fresh";
        EXPECT_EQ(byDefault, c.name == std::string("WhatAProgramGetsByDefaultIsFreshAlready"));
        const Finding& verdict = findings[c.reads.size() + (byDefault ? 1 : 0)];
        const std::string named = verdict.id == "fresh.best"
                                      ? verdict.facts["remedy"].get<std::string>()
                                      : "none: " + verdict.facts["reason"].get<std::string>();
        EXPECT_EQ(named, c.named);
        // A remedy named comes with its lines in both languages, and nothing else does.
        std::size_t code = 0;
        for (const Finding& finding : findings) code += finding.id == "fresh.code";
        EXPECT_EQ(verdict.id == "fresh.best", code >= 2);
        EXPECT_EQ(findings.size(), c.reads.size() + 1 + code + (byDefault ? 1 : 0));
    }
}

TEST(FrameAge, EachReadIsToldWithItsFiguresAndTheBackEndsAnswer) {
    PaceRead granted = paced(remedies::bufferOne, 250);
    granted.bufferSizeSet = true;
    granted.buffers = 2;
    PaceRead refused = paced(remedies::bufferOne, 0, 200, 12, "DSHOW", 0);
    refused.bufferSizeSet = false;
    PaceRead closed;
    closed.remedy = remedies::asItComes;
    closed.backend = "MSMF";
    closed.error = "can't grab frame";
    PaceRead pipeline = paced(remedies::appsinkDrop, 60, 200, 12, "GSTREAMER");
    pipeline.pipeline = "v4l2src device=/dev/video0 ! videoconvert ! appsink drop=true";
    const struct {
        PaceRead read;
        std::string sentence;
    } cases[] = {
        {granted,
         "read through V4L2 with CAP_PROP_BUFFERSIZE 1: 250 ms old, 6.2 periods (median of 9, "
         "worst 250 ms); 5.0 fps, 32 frames unseen; 2 buffers granted for 1"},
        {refused,
         "read through DSHOW with CAP_PROP_BUFFERSIZE 1: 10 frames, 5.0 fps; the back end tells "
         "no frame's own time, so no age; set(CAP_PROP_BUFFERSIZE, 1) refused"},
        {closed, "read through MSMF as the frames come: it could not be opened: can't grab frame"},
        {pipeline,
         "read through GStreamer's dropping appsink: 60 ms old, 1.5 periods (median of 10, worst "
         "60 ms); 5.0 fps, 36 frames unseen"},
        // A driver whose stamps run ahead of the clock: its frames are new, and that is said.
        {paced(remedies::asItComes, -30),
         "read through V4L2 as the frames come: 0 ms old, 0.0 periods (median of 10, worst 0 "
         "ms); 5.0 fps, 36 frames unseen; stamped 30 ms ahead of the clock: new"},
        // Of too few frames, whether every frame was seen is not told.
        {paced(remedies::asItComes, 550, 200, 5),
         "read through V4L2 as the frames come: 550 ms old, 13.8 periods (median of 3, worst 550 "
         "ms); 5.0 fps"},
    };
    for (const auto& c : cases) {
        const Finding told = paceReadFinding(0, c.read, ageFigures(c.read, period), 150, period);
        EXPECT_EQ(sentenceOf(told), c.sentence);
        EXPECT_LE(sentenceOf(told).size(), 160u);
    }
}

// The lines of each remedy, in C++ and then in Python, one a line with its place after it.
std::vector<std::string> codeLines(const Findings& findings) {
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        if (finding.id == "fresh.code") lines.push_back(sentenceOf(finding));
    }
    return lines;
}

TEST(FrameAge, TheRemedyNamedComesWithLinesThatDoIt) {
    PaceRead grabbed = paced(remedies::grabAhead, 10);
    grabbed.grabsPerFrame = 5;
    PaceRead pipeline = paced(remedies::appsinkDrop, 60, 200, 12, "GSTREAMER");
    pipeline.pipeline = "v4l2src device=/dev/video2 ! videoconvert ! appsink drop=true";
    const Facts mode = {{"mode",
                         {{"size", {{"width", 1280}, {"height", 720}}},
                          {"fourcc", "MJPG"},
                          {"fps", 30},
                          {"setFourcc", true}}},
                        {"order", {"FOURCC", "FRAME_WIDTH", "FRAME_HEIGHT", "FPS"}}};
    const struct {
        PaceRead remedy;
        const char* backend;
        Facts opening;
        std::string best;
        std::vector<std::string> lines;
    } cases[] = {
        // Opened in the mode asked, so that the lines pasted after the mode's stand alone.
        {paced(remedies::bufferOne, 30),
         "V4L2",
         mode,
         "camera 2's freshest frames for the least cost at 150 ms: V4L2 with CAP_PROP_BUFFERSIZE "
         "1, "
         "30 ms old against 550 ms as they come (5.0 fps); its lines follow",
         {"cv::VideoCapture camera(2, cv::CAP_V4L2); camera.set(cv::CAP_PROP_FOURCC, "
          "cv::VideoWriter::fourcc('M', 'J', 'P', 'G')); camera.set(cv::CAP_PROP_FRAME_WIDTH, "
          "1280); camera.set(cv::CAP_PROP_FRAME_HEIGHT, 720); camera.set(cv::CAP_PROP_FPS, 30);  "
          "// C++, to open camera 2",
          "camera.set(cv::CAP_PROP_BUFFERSIZE, 1);  // C++, once the camera is open",
          "camera = cv2.VideoCapture(2, cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_FOURCC, "
          "cv2.VideoWriter_fourcc(*'MJPG')); camera.set(cv2.CAP_PROP_FRAME_WIDTH, 1280); "
          "camera.set(cv2.CAP_PROP_FRAME_HEIGHT, 720); camera.set(cv2.CAP_PROP_FPS, 30)  # "
          "Python, to open camera 2",
          "camera.set(cv2.CAP_PROP_BUFFERSIZE, 1)  # Python, once the camera is open"}},
        {grabbed,
         "V4L2",
         Facts(),
         "",
         {"cv::VideoCapture camera(2, cv::CAP_V4L2);  // C++, to open camera 2",
          "for (int k = 0; k < 5; ++k) { camera.grab(); } ok = camera.retrieve(frame);  // C++, in "
          "place of each read",
          "camera = cv2.VideoCapture(2, cv2.CAP_V4L2)  # Python, to open camera 2",
          "[camera.grab() for _ in range(5)]; ok, frame = camera.retrieve()  # Python, in place "
          "of each read"}},
        {pipeline,
         "V4L2",
         Facts(),
         "",
         {"cv::VideoCapture camera(\"v4l2src device=/dev/video2 ! videoconvert ! appsink "
          "drop=true\", cv::CAP_GSTREAMER);  // C++, to open camera 2",
          "camera = cv2.VideoCapture('v4l2src device=/dev/video2 ! videoconvert ! appsink "
          "drop=true', cv2.CAP_GSTREAMER)  # Python, to open camera 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remedy.remedy);
        const Findings findings = judgeFreshness(
            2, 150, period, {paced(remedies::asItComes, 550, 200, 12, c.backend), c.remedy},
            c.opening);
        if (!c.best.empty()) {
            EXPECT_EQ(sentenceOf(findings[2]), c.best);
        }
        // Prose within 160 characters; only the code may run longer.
        for (const Finding& finding : findings) {
            if (finding.id != "fresh.code") {
                EXPECT_LE(sentenceOf(finding).size(), 160u) << sentenceOf(finding);
            }
        }
        EXPECT_EQ(codeLines(findings), c.lines);
    }
}

// The reader thread waits for its first frame, hands over none once the camera ends, and is
// stopped and joined before the camera is released; each of its lines says where it goes.
TEST(FrameAge, TheReaderThreadsLinesStartWaitAndStopIt) {
    const Findings findings = judgeFreshness(
        0, 150, period, {paced(remedies::asItComes, 550), paced(remedies::readerThread, 30)});
    std::vector<std::string> places;
    std::vector<std::string> code;
    for (const Finding& finding : findings) {
        if (finding.id != "fresh.code") continue;
        places.push_back(finding.facts["language"].get<std::string>() + " " +
                         finding.facts["place"].get<std::string>());
        code.push_back(linesIn(finding.facts, finding.facts["language"]));
    }
    EXPECT_EQ(places, (std::vector<std::string>{
                          "C++ top", "C++ top", "C++ top", "C++ open", "C++ opened", "C++ opened",
                          "C++ read", "C++ release", "Python top", "Python open", "Python opened",
                          "Python opened", "Python read", "Python release"}));
    EXPECT_EQ(code[3], "cv::VideoCapture camera(0, cv::CAP_V4L2);");
    EXPECT_EQ(code[9], "camera = cv2.VideoCapture(0, cv2.CAP_V4L2)");
    for (const std::string& line : code) {
        EXPECT_EQ(line.find("detach"), std::string::npos) << line;
        EXPECT_EQ(line.find("daemon=True).start()"), std::string::npos) << line;
    }
    EXPECT_NE(code[6].find("came.wait(hold"), std::string::npos);
    EXPECT_NE(code[7].find("reader.join()"), std::string::npos);
    EXPECT_NE(code[12].find("came.wait()"), std::string::npos);
    EXPECT_EQ(code[13], "stop.set(); reader.join()");
}

TEST(FrameAge, WhyNoRemedyIsNamedIsSaid) {
    EXPECT_EQ(sentenceOf(judgeFreshness(
                             0, 150, period,
                             {paced(remedies::asItComes, 90), paced(remedies::readerThread, 80)})
                             .back()),
              "no remedy made camera 0's frames clearly fresher at 150 ms of work than V4L2 as "
              "they come (90 ms old) at as many frames a second: reading and converting each "
              "frame is what takes the time; a smaller size or a lower rate makes it cheaper");
    EXPECT_EQ(
        sentenceOf(judgeFreshness(0, 150, period, {paced(remedies::asItComes, 30)}).back()),
        "camera 0's frames are fresh at 150 ms of work through V4L2 (30 ms old, within 1.5 of its "
        "40 ms periods): nothing to cure");
    const Findings byDefault =
        judgeFreshness(0, 150, period,
                       {paced(remedies::asItComes, 550), paced(remedies::readerThread, 47),
                        paced(remedies::asItComes, 59, 200, 12, "GSTREAMER")});
    ASSERT_GE(byDefault.size(), 5u);
    EXPECT_EQ(sentenceOf(byDefault[3]),
              "as cv::VideoCapture(0) reads camera 0, naming no back end, its frames are fresh at "
              "150 ms of work (GSTREAMER, 59 ms old): no cure needed; through V4L2:");
    EXPECT_EQ(sentenceOf(byDefault[4]),
              "camera 0's freshest frames for the least cost at 150 ms: V4L2 with a reader "
              "thread, 47 ms old against 550 ms as they come (5.0 fps); its lines follow");
    // Where only reading as the frames come fitted in the bound, the queue is the cause.
    EXPECT_EQ(
        sentenceOf(
            judgeFreshness(0, 5000, period, {paced(remedies::asItComes, 5000, 5000, 2)}).back()),
        "no remedy could be read for camera 0 at 5000 ms of work within the bound: its frames "
        "waited 5000 ms in the queue while the program worked; a reader thread or grabbing ahead "
        "is what frees it");
}

// Without --work: CAP_PROP_BUFFERSIZE 1 at the trial's pace, said only as it went.
TEST(FrameAge, OneBufferIsProvenAtTheTrialsPaceBeforeItIsAdvised) {
    PaceRead helped = paced(remedies::bufferOne, 70, 80);
    helped.bufferSizeSet = true;
    helped.buffers = 2;
    PaceRead notHelped = paced(remedies::bufferOne, 150, 80);
    notHelped.bufferSizeSet = true;
    notHelped.buffers = 1;
    PaceRead refused = paced(remedies::bufferOne, 0, 80, 12, "DSHOW", 0);
    refused.bufferSizeSet = false;
    // A loaded machine: fresher than the trial's, and still 4 s old.
    PaceRead stillOld = paced(remedies::bufferOne, 3943, 80);
    stillOld.bufferSizeSet = true;
    stillOld.buffers = 1;
    const struct {
        PaceRead read;
        double trialAgeMs;
        std::string sentence;
    } cases[] = {
        {helped, 160,
         "with CAP_PROP_BUFFERSIZE 1 (the driver granted 2 buffers for the 1 asked), frames read "
         "at the trial's pace (33 ms a frame besides the read) were 70 ms old (median; 70 ms at "
         "worst) instead of 160 ms: camera.set(CAP_PROP_BUFFERSIZE, 1) before the first read "
         "gives fresher frames on camera 0"},
        {notHelped, 160,
         "with CAP_PROP_BUFFERSIZE 1 (the driver granted 1 buffer), frames read at the trial's "
         "pace (33 ms a frame besides the read) were 150 ms old (median; 150 ms at worst) instead "
         "of 160 ms: it does not help on camera 0; webcam-check --device 0 --work TIME tries the "
         "other ways at your program's pace"},
        {stillOld, 3988,
         "with CAP_PROP_BUFFERSIZE 1 (the driver granted 1 buffer), frames read at the trial's "
         "pace (33 ms a frame besides the read) were 3943 ms old (median; 3943 ms at worst) "
         "instead of 3988 ms: it does not help on camera 0; webcam-check --device 0 --work TIME "
         "tries the other ways at your program's pace"},
        {refused, 160,
         "set(CAP_PROP_BUFFERSIZE, 1) returned false for camera 0 through DSHOW: it does not "
         "take the buffer's size, so that is no cure here; webcam-check --device 0 --work TIME "
         "tries the other ways at your program's pace"},
    };
    for (const auto& c : cases) {
        const std::optional<Finding> proof = bufferOneProof(0, c.trialAgeMs, 33, period, c.read);
        ASSERT_TRUE(proof.has_value());
        EXPECT_EQ(sentenceOf(*proof), c.sentence);
    }
    // A read that told no ages and was not refused says nothing.
    PaceRead silent = paced(remedies::bufferOne, 0, 80, 12, "V4L2", 0);
    silent.bufferSizeSet = true;
    EXPECT_FALSE(bufferOneProof(0, 160, 33, period, silent).has_value());
}

}  // namespace
