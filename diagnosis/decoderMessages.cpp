// Tells libjpeg's complaints about damaged data from whatever else reaches standard error.
#include "diagnosis/decoderMessages.h"

#include <sstream>

namespace {

// The beginnings of libjpeg's warnings about the data of one picture (jerror.h).
const char* const complaints[] = {"Corrupt JPEG data", "Premature end of JPEG file",
                                  "Invalid SOS parameters for sequential JPEG",
                                  "Inconsistent progression sequence"};

bool isComplaint(const std::string& line) {
    for (const char* complaint : complaints) {
        // Searching backwards from position 0 can match only at the very start, so a complaint
        // quoted later in a line does not count.
        if (line.rfind(complaint, 0) == 0) return true;
    }
    return false;
}

}  // namespace

// Expects the output of one frame per call: three complaints in `lines` add three to `complaints`
// but one to `damagedFrames`. Returns the remaining lines in order, each ended with a newline even
// if the last had none.
std::string tallyDecoderOutput(DecoderTally& tally, const std::string& lines) {
    std::string others;
    bool damaged = false;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (!isComplaint(line)) {
            others += line + '\n';
            continue;
        }
        damaged = true;
        ++tally.complaints;
        // Keeps the first complaint over all calls, cut to 200 characters.
        if (tally.example.empty()) tally.example = line.substr(0, 200);
    }
    if (damaged) ++tally.damagedFrames;
    return others;
}

std::optional<Finding> judgeDecoder(const DecoderTally& tally, int framesRead) {
    // Complaints are counted only together with a damaged frame, so this one test covers both.
    if (tally.damagedFrames == 0) return std::nullopt;
    Finding finding{"picture.damaged-frames"};
    finding.facts["damaged"] = tally.damagedFrames;
    finding.facts["frames"] = framesRead;
    finding.facts["complaints"] = tally.complaints;
    finding.facts["example"] = tally.example;
    return finding;
}
