// A bare OpenCV program that makes the calls webcam-check makes: 60 frames through V4L2 as the
// trial reads them, then, timed, the reads after its verdict: cv::VideoCapture(N) with no back
// end named, read until a few frames over about a second came, then each mode given through
// V4L2 the same way. It prints how long the first step and the whole took, for the benchmark
// to set beside the tool's.
// Usage: bare-reads DEVICE [WIDTHxHEIGHT:FOURCC:FPS...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/videoio.hpp>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tool's rule for a short read: at least 3 frames over a second, at most 30, or one frame
// when none came within 8 s.
int readBurst(cv::VideoCapture& capture) {
    cv::Mat frame;
    int frames = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point first = start;
    for (;;) {
        const double sinceFirst = frames > 0 ? since(first) : 0;
        if (frames >= 30 || (frames >= 3 && sinceFirst >= 1.0) || (frames > 0 && since(start) >= 8))
            break;
        if (!capture.grab() || !capture.retrieve(frame) || frame.empty()) break;
        if (frames++ == 0) first = Clock::now();
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare-reads DEVICE [WIDTHxHEIGHT:FOURCC:FPS...]\n");
        return 2;
    }
    const int device = std::atoi(argv[1]);
    {
        // The trial before them, untimed: it leaves the camera as the tool's leaves it.
        cv::VideoCapture capture(device, cv::CAP_V4L2);
        cv::Mat frame;
        for (int k = 0; k < 60 && capture.read(frame); ++k) {
        }
    }
    const Clock::time_point start = Clock::now();
    {
        cv::VideoCapture capture(device);
        const double opened = since(start);
        const int frames = capture.isOpened() ? readBurst(capture) : 0;
        capture.release();
        std::printf("bare: default back end: opened in %.2f s, %d frames, %.2f s\n", opened, frames,
                    since(start));
    }
    for (int k = 2; k < argc; ++k) {
        int width = 0, height = 0, fps = 0;
        char fourcc[5] = {};
        if (std::sscanf(argv[k], "%dx%d:%4[^:]:%d", &width, &height, fourcc, &fps) != 4) return 2;
        const Clock::time_point modeStart = Clock::now();
        cv::VideoCapture capture(device, cv::CAP_V4L2);
        capture.set(cv::CAP_PROP_FOURCC,
                    cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]));
        capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
        capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
        capture.set(cv::CAP_PROP_FPS, fps);
        const int frames = capture.isOpened() ? readBurst(capture) : 0;
        capture.release();
        std::printf("bare: mode %s: %d frames, %.2f s\n", argv[k], frames, since(modeStart));
    }
    std::printf("bare: reads after the verdict %.2f s\n", since(start));
    return 0;
}
