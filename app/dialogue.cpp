// The dialogue around the capture trial, on the streams it is given.
#include "app/dialogue.h"

#include <exception>
#include <iostream>

#include "diagnosis/diagnostic.h"

namespace {

DeviceList discoverDevices(const std::function<DeviceList()>& discover) {
    try {
        return discover();
    } catch (const std::exception& error) {
        // Nothing could be listed; the dialogue goes on as with no devices.
        writeDiagnostic(std::cerr, error.what());
        return {};
    }
}

void writeListing(std::ostream& out, const DeviceList& devices) {
    out << "The following devices were found: " << std::endl;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        out << i << " - " << printableText(devices[i]) << std::endl;
    }
    out << std::endl;
}

// Prompts until a line holds a number below `count`; empty when input ends first.
std::optional<int> selectDevice(std::istream& in, std::ostream& out, int count) {
    std::string line;
    for (;;) {
        out << "Select a device by number and press Enter: " << std::flush;
        const bool gotLine = static_cast<bool>(std::getline(in, line));
        out << std::endl;
        if (!gotLine) return std::nullopt;
        const std::optional<int> number = parseDeviceNumber(line);
        if (number && *number >= 0 && *number < count) return number;
        out << "Invalid number" << std::endl;
    }
}

}  // namespace

std::optional<int> parseDeviceNumber(const std::string& line) {
    try {
        return std::stoi(line, nullptr, 10);
    } catch (...) {
        return std::nullopt;
    }
}

int runDialogue(std::istream& in, std::ostream& out, const std::function<DeviceList()>& discover,
                const std::function<void(int)>& trial) {
    const DeviceList devices = discoverDevices(discover);
    const int count = static_cast<int>(devices.size());
    if (count == 0) {
        out << "No compatible devices were found. Press Enter to exit." << std::endl;
    } else {
        writeListing(out, devices);
        if (const std::optional<int> number = selectDevice(in, out, count)) trial(*number);
    }
    in.get();  // the wait for Enter
    return 0;
}
