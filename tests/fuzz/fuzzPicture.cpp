// The picture judgement on frames of any size and content.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "diagnosis/pictureCheck.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

// Tallies one to eight made-up frames, judges them together and checks that the findings are few,
// their numbers finite and their sentences short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int count = input.ConsumeIntegralInRange(1, 8);
    const int rows = input.ConsumeIntegralInRange(1, 200);
    const int cols = input.ConsumeIntegralInRange(1, 200);
    const int channels = input.ConsumeIntegralInRange(1, 4);
    const std::vector<uint8_t> pixels = input.ConsumeBytes<uint8_t>(input.remaining_bytes());
    PictureTally tally;
    for (int n = 0; n < count; ++n) {
        // A camera may change its size between frames; the bytes fill each frame in turn.
        cv::Mat frame(n % 2 == 0 ? rows : cols, n % 2 == 0 ? cols : rows, CV_8UC(channels),
                      cv::Scalar::all(0));
        // The bytes repeat over the frame and start one later for each frame: with 10 bytes, byte
        // 9 of frame 1 is pixels[(9 + 1) % 10], the first again. With no bytes the loop ends
        // before the remainder by zero, and the frame stays black.
        for (size_t i = 0; !pixels.empty() && i < frame.total() * frame.elemSize(); ++i) {
            frame.data[i] = pixels[(i + static_cast<size_t>(n)) % pixels.size()];
        }
        tallyFrame(tally, frame);
    }
    REQUIRE(tally.looks.size() == static_cast<size_t>(count));
    const Findings findings = judgePicture(tally);
    REQUIRE(findings.size() <= 2);
    for (const Finding& finding : findings) {
        for (const auto& [name, value] : finding.facts.items()) {
            REQUIRE(!value.is_number() || std::isfinite(value.get<double>()));
        }
        REQUIRE(sentenceOf(finding).size() < 1000);
    }
    return 0;
}
