// What a picture decoder wrote while the frames were read: libjpeg's complaints about damaged
// JPEG data, counted a frame at a time instead of shown one by one.
#pragma once

#include <optional>
#include <string>

#include "diagnosis/finding.h"

struct DecoderTally {
    int damagedFrames = 0;  // frames whose decoding drew at least one complaint
    int complaints = 0;
    std::string example;  // the first complaint, without its line end
};

// Takes what was written to standard error while one frame was read and decoded (whole
// lines): counts the decoder's complaints against that frame and returns the other lines.
std::string tallyDecoderOutput(DecoderTally& tally, const std::string& lines);

// "picture.damaged-frames" when any of the `framesRead` frames drew a complaint.
std::optional<Finding> judgeDecoder(const DecoderTally& tally, int framesRead);
