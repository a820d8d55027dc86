// The findings that give program lines, as their judges make them, for the tests that prove
// the lines and show them.
#pragma once

#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "diagnosis/cameraControls.h"
#include "diagnosis/cameraKind.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/longRead.h"
#include "diagnosis/mediaFoundation.h"

namespace findingsWithCode {

// A long read of camera 2 through `backend` that stalled for a frame's full wait and came
// back: by a read of the same capture (`ended` "retried"), or by opening it again, as camera
// `backAs` once it was gone.
inline Findings longReadOf(const std::string& backend, const std::string& ended, int backAs = -1) {
    LongReadRecord record;
    record.device = 2;
    record.backend = backend;
    record.seconds = 60;
    record.frames = 1000;
    record.trialFps = 30;
    Finding stall{"long.stall"};
    stall.facts = {
        {"ended", ended}, {"seconds", 15.0}, {"failedReads", 1}, {"longestWaitSeconds", 10.02}};
    record.events.push_back(stall);
    if (backAs >= 0) {
        Finding gone{"long.gone"};
        gone.facts = {{"back", true}, {"backAs", backAs}, {"seconds", 21.0}};
        record.events.push_back(gone);
    }
    return judgeLongRead(record, {}, std::nullopt, {});
}

// Manual exposure taken, then a time of 667 taken while manual, on camera 0.
inline Findings exposureAnswer() {
    CameraControl automatic;
    automatic.name = "auto_exposure";
    automatic.type = "menu";
    automatic.property = cv::CAP_PROP_AUTO_EXPOSURE;
    CameraControl time;
    time.name = "exposure_time_absolute";
    time.type = "integer";
    time.property = cv::CAP_PROP_EXPOSURE;
    const auto proof = [](int property, long long original, long long asked) {
        ControlProof taken;
        taken.property = property;
        taken.original = original;
        taken.asked = asked;
        taken.setAccepted = true;
        taken.readBack = static_cast<double>(asked);
        taken.restored = true;
        return taken;
    };
    return answerExposure(0, automatic, time, proof(cv::CAP_PROP_EXPOSURE, 156, 300),
                          proof(cv::CAP_PROP_AUTO_EXPOSURE, 3, 1),
                          proof(cv::CAP_PROP_EXPOSURE, 156, 667));
}

// The findings that give program lines, as their judges make them.
inline Findings made() {
    Findings made;
    const auto add = [&](const Findings& findings) {
        for (const Finding& finding : findings) {
            if (finding.facts.contains("code")) made.push_back(finding);
        }
    };
    for (const char* backend : {"V4L2", "DSHOW"}) {
        add(longReadOf(backend, "retried"));
        add(longReadOf(backend, "reopened", 2));
    }
    add(longReadOf("V4L2", "reopened", 3));
    const std::vector<std::string> order = {"FOURCC", "FRAME_WIDTH", "FRAME_HEIGHT", "FPS"};
    add(modeCode(1, "V4L2", {{1920, 1080}, "MJPG", 30, true}, order));
    add(modeCode(0, "DSHOW", {{1280, 720}, "RGB24", 0, false}, order));
    add(modeCode(0, "V4L2", {{64, 48}, "A'\\B", 12.5, true}, order));
    // A thermal camera's own values.
    OwnValuesRead thermal;
    thermal.opened = true;
    thermal.converted = {CV_8UC3, {160, 120}, 16, 236};
    thermal.convertOffTaken = true;
    thermal.own = {CV_16UC1, {160, 120}, 4112, 60395};
    thermal.ownFrames = 3;
    add(judgeOwnValues(4, CameraKind::Thermal, {}, thermal, std::nullopt, "V4L2"));
    add(exposureAnswer());
    // Media Foundation opened fast without its hardware transforms.
    ModeRead slow;
    slow.opened = true;
    slow.openSeconds = 20;
    slow.frames = 5;
    ModeRead fast = slow;
    fast.openSeconds = 1;
    add(withoutHardwareTransforms(1, slow, fast, "DSHOW", 30));
    return made;
}

}  // namespace findingsWithCode
