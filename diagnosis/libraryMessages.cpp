// Tells GLib's paragraphs, OpenCV's log lines and the tool's own lines apart in what a read wrote.
#include "diagnosis/libraryMessages.h"

#include <regex>
#include <sstream>
#include <vector>

namespace {

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// "(webcam-check:188): GStreamer-CRITICAL **: 04:44:01.207: ": GLib's message header, whose
// text goes on until an empty line.
bool isGlibHeader(const std::string& line) {
    static const std::regex header(R"(^\([^()]*:[0-9]+\): [A-Za-z0-9_-]+-[A-Z]+ \*\*: .*)");
    return std::regex_match(line, header);
}

// "[ WARN:1@12.598] global ...": a line of OpenCV's logger.
bool isOpenCvLog(const std::string& line) {
    static const std::regex log(
        R"(^\[ *(FATAL|ERROR|WARN|INFO|DEBUG|VERBOSE):[0-9]+@[0-9.]+\] .*)");
    return std::regex_match(line, log);
}

// What OpenCV's GStreamer back end says after it gave up on its pipeline; the tool says that
// GStreamer did not open the camera.
bool isAbandonedPipeline(const std::string& line) {
    return line.find("cap_gstreamer.cpp") != std::string::npos &&
           (line.find("unable to start pipeline") != std::string::npos ||
            line.find("pipeline have not been created") != std::string::npos);
}

// GLib's complaints as OpenCV's GStreamer back end reads the format of a pipeline that opened
// before it agreed on one with the camera: its caps, then the size and rate from them.
bool isUnnegotiatedRead(const std::string& text) {
    return text.find("GStreamer-CRITICAL") != std::string::npos &&
           (text.find("gst_caps_get_structure: assertion 'GST_IS_CAPS (caps)' failed") !=
                std::string::npos ||
            text.find("gst_structure_get_int: assertion 'structure != NULL' failed") !=
                std::string::npos ||
            text.find("gst_structure_get_fraction: assertion 'structure != NULL' failed") !=
                std::string::npos);
}

void noteUnknown(LibraryMessages& messages, const std::string& line) {
    ++messages.unknown;
    if (messages.firstUnknown.empty()) messages.firstUnknown = line.substr(0, 300);
}

// One GLib paragraph: the header's text and the lines that follow it.
void sortGlibParagraph(LibraryMessages& messages, const std::vector<std::string>& paragraph) {
    std::string text;
    for (const std::string& line : paragraph) text += line + ' ';
    if (text.find("Trying to dispose element") != std::string::npos) {
        ++messages.abandoned;
        return;
    }
    if (isUnnegotiatedRead(text)) {
        ++messages.unnegotiated;
        return;
    }
    // The header holds only who wrote it when its text starts on the next line.
    const std::string& header = paragraph.front();
    const std::string& first = paragraph.size() > 1 && header.back() == ' ' ? paragraph[1] : header;
    noteUnknown(messages, header == first ? header : header + first);
    messages.unknown += static_cast<int>(paragraph.size()) - 1;
}

}  // namespace

std::string sortLibraryOutput(LibraryMessages& messages, const std::string& text,
                              bool openCvLogAsked) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    std::string passed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        if (startsWith(line, "webcam-check: ")) {
            passed += line + '\n';
        } else if (isGlibHeader(line)) {
            std::vector<std::string> paragraph{line};
            while (i + 1 < lines.size() && !lines[i + 1].empty() && !isGlibHeader(lines[i + 1]) &&
                   !isOpenCvLog(lines[i + 1])) {
                paragraph.push_back(lines[++i]);
            }
            sortGlibParagraph(messages, paragraph);
        } else if (isOpenCvLog(line) && isAbandonedPipeline(line)) {
            ++messages.abandoned;
            if (openCvLogAsked) passed += line + '\n';
        } else if (isOpenCvLog(line) && openCvLogAsked) {
            passed += line + '\n';
        } else {
            noteUnknown(messages, line);
        }
    }
    return passed;
}

std::optional<Finding> judgeLibraryMessages(const LibraryMessages& messages, int deviceIndex,
                                            const std::string& step) {
    if (messages.unknown == 0) return std::nullopt;
    Finding finding{"read.library-output"};
    finding.facts["device"] = deviceIndex;
    finding.facts["step"] = step;
    finding.facts["lines"] = messages.unknown;
    finding.facts["first"] = messages.firstUnknown;
    return finding;
}
