// The frame-timing judgement on any times: timestamps that repeat, run backwards or come from
// another clock must not make nonsense.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "diagnosis/frameTiming.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"
#include "tests/fuzz/soundWords.h"

// Feeds the timing judgement a tally of up to 60 frames drawn from the fuzzer's bytes and checks
// that at most three findings come out, each with finite figures and sound words. Arrival times
// only stand still or grow, since each step is zero or more. Timestamps and ages are drawn afresh
// for each frame, so they may jump either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const double setFps = input.ConsumeFloatingPointInRange<double>(-1, 1000);
    TimingTally tally;
    double arrived = input.ConsumeFloatingPointInRange<double>(0, 1e12);
    // Empty input leaves the tally without frames, and that is judged too. Bytes that run out
    // within a frame give its remaining fields the low ends of their ranges.
    while (input.remaining_bytes() > 0 && tally.frames.size() < 60) {
        FrameTiming frame;
        arrived += input.ConsumeFloatingPointInRange<double>(0, 10000);
        frame.arrivedMs = arrived;
        frame.grabMs = input.ConsumeFloatingPointInRange<double>(0, 10000);
        frame.retrieveMs = input.ConsumeFloatingPointInRange<double>(0, 10000);
        frame.showMs = input.ConsumeFloatingPointInRange<double>(0, 10000);
        frame.timestampMs = input.ConsumeFloatingPointInRange<double>(-1e13, 1e13);
        frame.ageMs = input.ConsumeFloatingPointInRange<double>(-1e13, 1e13);
        tally.frames.push_back(frame);
    }
    const Findings findings = timingFindings(judgeTiming(tally, setFps));
    REQUIRE(findings.size() <= 3);
    requireSoundWords(findings);
    return 0;
}
