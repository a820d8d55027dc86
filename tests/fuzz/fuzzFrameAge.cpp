// The ages at a program's pace from any times: frames stamped by another clock, repeated or
// running backwards, must not make nonsense of the figures, the remedy named or its words.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "diagnosis/frameAge.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"
#include "tests/fuzz/soundWords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const double periodMs = input.ConsumeFloatingPointInRange<double>(-1, 10000);
    const double workMs = input.ConsumeFloatingPointInRange<double>(1, 10000);
    const char* const ways[] = {remedies::asItComes, remedies::bufferOne, remedies::grabAhead,
                                remedies::readerThread, remedies::appsinkDrop};
    std::vector<PaceRead> reads;
    while (input.remaining_bytes() > 0 && reads.size() < 6) {
        PaceRead read;
        read.remedy = ways[input.ConsumeIntegralInRange<int>(0, 4)];
        read.backend = input.ConsumeBool() ? "V4L2" : "GSTREAMER";
        read.opened = input.ConsumeBool();
        if (input.ConsumeBool()) read.bufferSizeSet = input.ConsumeBool();
        read.buffers = input.ConsumeFloatingPointInRange<double>(-1, 32);
        read.periodMs = input.ConsumeFloatingPointInRange<double>(0, 10000);
        read.grabsPerFrame = input.ConsumeIntegralInRange<int>(1, 11);
        double handed = input.ConsumeFloatingPointInRange<double>(0, 1e12);
        const int count = input.ConsumeIntegralInRange<int>(0, 40);
        for (int k = 0; k < count && input.remaining_bytes() > 0; ++k) {
            handed += input.ConsumeFloatingPointInRange<double>(0, 20000);
            read.frames.push_back({handed, input.ConsumeFloatingPointInRange<double>(-1e13, 1e13)});
        }
        reads.push_back(read);
    }
    const Findings findings = judgeFreshness(0, workMs, periodMs, reads);
    // A remedy named comes with its lines, one a finding: at most 16 in both languages.
    REQUIRE(findings.size() >= reads.size() + 1 && findings.size() <= reads.size() + 2 + 16);
    requireSoundWords(findings);
    // Prose stays short, whatever the figures; only the lines of code may be longer.
    for (const Finding& finding : findings) {
        REQUIRE(finding.id == "fresh.code" || sentenceOf(finding).size() <= 240);
    }
    for (const PaceRead& read : reads) {
        const AgeFigures figures = ageFigures(read, periodMs);
        REQUIRE(figures.skipped >= 0);
        REQUIRE(figures.medianMs == -1 ||
                (figures.medianMs >= 0 && figures.worstMs >= figures.medianMs));
    }
    return 0;
}
