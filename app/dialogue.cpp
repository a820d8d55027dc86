// The dialogue around the capture trial, on the streams it is given.
#include "app/dialogue.h"

#include <exception>
#include <iostream>
#include <limits>

#include "diagnosis/diagnostic.h"
#include "diagnosis/words/sentences.h"

namespace {

void writeListing(std::ostream& out, const DeviceList& devices) {
    out << "The following devices were found: " << std::endl;
    writeDeviceLines(out, devices);
    out << std::endl;
}

// No number, with whatever blanks before it and text after it, needs a longer line: a longer
// one is skipped to its line end without being kept, so endless input takes no memory.
constexpr std::streamsize longestLine = 4096;

enum class LineRead { Line, TooLong, EndOfInput };

LineRead readSelectionLine(std::istream& in, std::string& line) {
    line.assign(longestLine + 1, '\0');
    in.getline(line.data(), longestLine + 1);
    line.resize(std::char_traits<char>::length(line.data()));
    if (in.eof() && in.fail()) return LineRead::EndOfInput;  // nothing was read
    if (in.fail()) {                                         // no line end in sight
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return LineRead::TooLong;
    }
    return LineRead::Line;
}

// Prompts until a line holds a number below `count`; empty when input ends first.
std::optional<int> selectDevice(std::istream& in, std::ostream& out, int count) {
    std::string line;
    for (;;) {
        out << "Select a device by number and press Enter: " << std::flush;
        const LineRead read = readSelectionLine(in, line);
        out << std::endl;
        if (read == LineRead::EndOfInput) return std::nullopt;
        const std::optional<int> number =
            read == LineRead::Line ? parseDeviceNumber(line) : std::nullopt;
        if (number && *number >= 0 && *number < count) return number;
        out << "Invalid number" << std::endl;
    }
}

}  // namespace

DeviceList discoverDevices(const std::function<DeviceList()>& discover, std::ostream& err,
                           Findings* findings, const WhyNoCamera& whyNone,
                           const ListingNotes& notes) {
    const auto keep = [&](const Finding& finding) {
        writeFinding(err, finding);
        if (findings != nullptr) findings->push_back(finding);
    };
    DeviceList devices;
    try {
        devices = discover();
    } catch (const std::exception& error) {
        // Nothing could be listed; the tool goes on as with no devices.
        Finding unlisted{"devices.not-listed"};
        unlisted.facts["error"] = error.what();
        keep(unlisted);
        return {};
    }
    if (whyNone) {
        for (const Finding& finding : whyNone(devices)) keep(finding);
    }
    if (notes) {
        for (const Finding& finding : notes(devices)) keep(finding);
    }
    return devices;
}

void writeDeviceLines(std::ostream& out, const DeviceList& devices) {
    for (std::size_t i = 0; i < devices.size(); ++i)
        writeDeviceLine(out, devices, static_cast<int>(i));
}

void writeDeviceLine(std::ostream& out, const DeviceList& devices, int index) {
    out << index << " - " << printableText(devices[static_cast<std::size_t>(index)]) << std::endl;
}

std::optional<int> parseDeviceNumber(const std::string& line) {
    try {
        return std::stoi(line, nullptr, 10);
    } catch (...) {
        return std::nullopt;
    }
}

int runDialogue(std::istream& in, std::ostream& out, const std::function<DeviceList()>& discover,
                const std::function<void(int)>& trial, const WhyNoCamera& whyNone,
                const ListingNotes& notes) {
    const DeviceList devices = discoverDevices(discover, std::cerr, nullptr, whyNone, notes);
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
