// The decoder's complaints sorted out of standard error while frames are read: counted, and
// every other line passed on whole.
#pragma once

#include "capture/errorDiversion.h"
#include "diagnosis/decoderMessages.h"

// Sorts the lines written since the last look, after a frame was read.
inline void sortDivertedLines(DivertedErrors& diverted, DecoderTally& tally) {
    passThrough(diverted, tallyDecoderOutput(tally, takeDivertedLines(diverted)));
}

// Puts standard error back and sorts what was written last.
inline void endDiversion(DivertedErrors& diverted, DecoderTally& tally) {
    passThrough(diverted, tallyDecoderOutput(tally, restoreStandardError(diverted)));
}
