// webcam-check: can OpenCV read this machine's webcam?
#include <cstdlib>
#include <iostream>
#include <opencv2/core/utils/logger.hpp>

#include "app/dialogue.h"
#include "capture/captureTrial.h"
#include "devices/DeviceList.h"

int main() {
    // OpenCV warns of the failures that the tool explains itself, above its lines; a user
    // who set OPENCV_LOG_LEVEL keeps what they asked for.
    if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    }
    return runDialogue(std::cin, std::cout, listVideoDevices,
                       [](int deviceIndex) { runCaptureTrial(deviceIndex); });
}
