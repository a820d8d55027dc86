// webcam-check: can OpenCV read this machine's webcam?
#include <iostream>

#include "app/dialogue.h"
#include "capture/captureTrial.h"
#include "devices/DeviceList.h"

int main() {
    return runDialogue(std::cin, std::cout, listVideoDevices,
                       [](int deviceIndex) { runCaptureTrial(deviceIndex); });
}
