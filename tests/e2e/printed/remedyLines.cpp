// Writes the lines the tool names for a remedy, as it writes them on standard error, for the
// scenarios that build programs of them and run those against a camera: remedy-lines REMEDY
// (buffer-one, grab-ahead, reader-thread, appsink-drop), camera 0 of 640x480 YUYV at 30 fps
// read through V4L2, whose queue of 4 is grabbed past 5 times a frame.
#include <iostream>
#include <string>

#include "diagnosis/diagnostic.h"
#include "diagnosis/frameAge.h"
#include "diagnosis/gstreamerPipeline.h"
#include "diagnosis/words/sentences.h"

namespace {

// A read whose frames are `ageMs` old every 200 ms, by a driver that stamps them.
PaceRead paced(const std::string& remedy, double ageMs, const std::string& backend) {
    PaceRead read;
    read.remedy = remedy;
    read.backend = backend;
    read.opened = true;
    for (int k = 0; k < 12; ++k) {
        const double handed = 5000 + k * 200.0;
        read.frames.push_back({handed, handed - ageMs});
    }
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: remedy-lines REMEDY\n";
        return 2;
    }
    const std::string remedy = argv[1];
    const bool pipeline = remedy == remedies::appsinkDrop;
    const std::string backend = pipeline ? "GSTREAMER" : "V4L2";
    PaceRead cure = paced(remedy, 30, backend);
    cure.grabsPerFrame = 5;
    if (pipeline) {
        cure.pipeline =
            droppingPipeline("/dev/video0", CameraMode{cv::Size(640, 480), "YUYV", 30, true});
    }
    // Measured against the trial's back end read as the frames come, which the cure beats, as
    // the tool judges.
    const Findings findings =
        judgeFreshness(0, 150, 1000.0 / 30, {paced(remedies::asItComes, 550, "V4L2"), cure});
    int lines = 0;
    for (const Finding& finding : findings) {
        if (finding.id != "fresh.code") continue;
        writeDiagnostic(std::cout, sentenceOf(finding));
        ++lines;
    }
    return lines > 0 ? 0 : 1;
}
