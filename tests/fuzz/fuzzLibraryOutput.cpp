// What libraries write while a camera is read again, sorted from any bytes.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "diagnosis/diagnostic.h"
#include "diagnosis/libraryMessages.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

std::set<std::string> linesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool openCvLogAsked = (data[0] & 1) != 0;
    const std::string written(reinterpret_cast<const char*>(data) + 1, size - 1);
    LibraryMessages messages;
    const std::string passed = sortLibraryOutput(messages, written, openCvLogAsked);

    // What passes on is whole lines, each written as it stands, and without OpenCV's log asked
    // for, only the tool's own.
    REQUIRE(passed.empty() || passed.back() == '\n');
    const std::set<std::string> lines = linesOf(written);
    for (const std::string& line : linesOf(passed)) {
        REQUIRE(lines.count(line) == 1);
        REQUIRE(openCvLogAsked || line.rfind("webcam-check: ", 0) == 0);
    }
    // No line is counted twice.
    std::size_t writtenLines = 0;
    std::istringstream in(written);
    for (std::string line; std::getline(in, line);) ++writtenLines;
    REQUIRE(messages.unknown >= 0 && messages.abandoned >= 0 && messages.unnegotiated >= 0);
    REQUIRE(static_cast<std::size_t>(messages.unknown + messages.abandoned +
                                     messages.unnegotiated) <= writtenLines);
    REQUIRE((messages.unknown > 0) == !messages.firstUnknown.empty());
    REQUIRE(messages.firstUnknown.size() <= 600);
    if (const auto said = judgeLibraryMessages(messages, 0, "mode")) {
        REQUIRE(printable(printableText(sentenceOf(*said))));
    }
    return 0;
}
