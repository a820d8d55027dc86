// webcam-check-libcamera: reads a libcamera camera through OpenCV's GStreamer back end, in a
// process of its own so that libcamera can neither crash nor hang the tool, and reports on
// standard output, one "key value" line each.
// Usage: webcam-check-libcamera list BUS_INFO   the camera on the media device on that bus
//                                               ("platform:vimc") and the pipeline to read it
//        webcam-check-libcamera read PIPELINE   reads it as the trial reads a camera
// The two run as two processes: libcamera allows one camera manager a process, and the
// listing's own cannot be stopped safely.
#include <gst/gst.h>
#include <libcamera/camera.h>
#include <libcamera/camera_manager.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

namespace {

// Enough to see the camera deliver, few enough to stay short on a slow machine.
constexpr int framesWanted = 30;

using Clock = std::chrono::steady_clock;

void say(const std::string& key, const std::string& value) {
    std::cout << key << ' ' << value << std::endl;
}

std::string secondsSince(Clock::time_point start) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  std::chrono::duration<double>(Clock::now() - start).count());
    return text;
}

// libcamera's camera manager, left running: libcamera 0.0.3 can crash when one stops, and
// this process ends without stopping it.
libcamera::CameraManager* startedManager() {
    auto* manager = new libcamera::CameraManager();
    return manager->start() == 0 ? manager : nullptr;
}

// The ids of the cameras libcamera knows ("platform/vimc.0 Sensor B").
std::vector<std::string> cameraIds(libcamera::CameraManager* manager) {
    std::vector<std::string> ids;
    if (manager == nullptr) return ids;
    for (const std::shared_ptr<libcamera::Camera>& camera : manager->cameras()) {
        ids.push_back(camera->id());
    }
    return ids;
}

// The size to ask of the camera, named in the pipeline so that GStreamer does not choose
// another: the camera's own choice for video, unless that has a width OpenCV 4.6's GStreamer
// back end misreads. It takes a row of BGR as width * 3 bytes, where
// GStreamer pads rows to 4 bytes, and reads past the frame's end. Then the largest size
// offered no larger than that with a width that is a multiple of 4.
libcamera::Size sizeToAsk(libcamera::Camera& camera) {
    const std::unique_ptr<libcamera::CameraConfiguration> configuration =
        camera.generateConfiguration({libcamera::StreamRole::VideoRecording});
    if (!configuration || configuration->empty()) return {};
    const libcamera::StreamConfiguration& stream = configuration->at(0);
    if (stream.size.width % 4 == 0) return stream.size;
    libcamera::Size best;
    for (const libcamera::Size& size : stream.formats().sizes(stream.pixelFormat)) {
        if (size.width % 4 == 0 &&
            size.width * size.height <= stream.size.width * stream.size.height &&
            size.width * size.height > best.width * best.height) {
            best = size;
        }
    }
    return best;
}

// The camera on the media device on `bus`: the one whose id names the bus's device ("vimc"
// of "platform:vimc"), or the only one there is.
std::string cameraOn(const std::string& bus, const std::vector<std::string>& ids) {
    const std::string device = bus.substr(bus.find(':') + 1);
    for (const std::string& id : ids) {
        if (!device.empty() && id.find(device) != std::string::npos) return id;
    }
    return ids.size() == 1 ? ids.front() : std::string();
}

// The Debian packages that bring the GStreamer elements the attempt needs and lacks.
std::string missingPackages() {
    const std::pair<const char*, const char*> needed[] = {
        {"libcamerasrc", "gstreamer1.0-libcamera"},
        {"videoconvert", "gstreamer1.0-plugins-base"},
        {"appsink", "gstreamer1.0-plugins-base"}};
    std::string packages;
    for (const auto& [element, package] : needed) {
        GstElementFactory* factory = gst_element_factory_find(element);
        if (factory != nullptr) {
            gst_object_unref(factory);
        } else if (packages.find(package) == std::string::npos) {
            packages += (packages.empty() ? "" : " ") + std::string(package);
        }
    }
    return packages;
}

int list(const std::string& bus) {
    const std::string missing = missingPackages();
    if (!missing.empty()) {
        say("missing", missing);
        return 0;
    }
    libcamera::CameraManager* manager = startedManager();
    const std::vector<std::string> ids = cameraIds(manager);
    const std::string camera = cameraOn(bus, ids);
    if (camera.empty()) {
        say("cameras", std::to_string(ids.size()));
        return 0;
    }
    // The camera is named only where there is a choice.
    const std::string source =
        ids.size() == 1 ? "libcamerasrc" : "libcamerasrc camera-name=\"" + camera + "\"";
    const libcamera::Size size = sizeToAsk(*manager->get(camera));
    const std::string sizeCaps = size.isNull()
                                     ? ""
                                     : " ! video/x-raw,width=" + std::to_string(size.width) +
                                           ",height=" + std::to_string(size.height);
    const std::string pipeline =
        source + sizeCaps + " ! videoconvert ! video/x-raw,format=BGR ! appsink";
    say("camera", camera);
    say("pipeline", pipeline);
    return 0;
}

// Reads through `pipeline` as the trial reads a camera.
int readThrough(const std::string& pipeline) {
    const Clock::time_point start = Clock::now();
    // Never released: libcamera 0.0.3 crashes in its teardown, and the process ends with
    // _exit once its report is out.
    cv::VideoCapture& capture = *new cv::VideoCapture(pipeline, cv::CAP_GSTREAMER);
    if (!capture.isOpened()) {
        say("failed", "not opened");
        return 0;
    }
    say("opened", secondsSince(start));
    const Clock::time_point reading = Clock::now();
    cv::Mat frame;
    int frames = 0;
    // A frame counts only when the library says it delivered one, as in the trial.
    while (frames < framesWanted && capture.grab() && capture.retrieve(frame) && !frame.empty()) {
        ++frames;
    }
    say("frames", std::to_string(frames) + " " + std::to_string(frame.cols) + "x" +
                      std::to_string(frame.rows) + " " + secondsSince(reading));
    if (frames < framesWanted) say("failed", "read " + std::to_string(frames + 1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    gst_init(nullptr, nullptr);
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "list") list(argv[2]);
    if (mode == "read") readThrough(argv[2]);
    std::cout.flush();
    // libcamera's own teardown at exit can crash; the report is out already.
    _exit(0);
}
