// Runs the platform's device enumeration on a short-lived worker thread.
#include "devices/DeviceList.h"

#include <thread>

DeviceList listVideoDevices() {
    DeviceList names;
    std::thread worker(enumerateVideoDevices, &names);
    worker.join();
    return names;
}

std::string fallbackName(int position) { return "Device " + std::to_string(position); }
