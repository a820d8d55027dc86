// A V4L2 node answering the settings' questions from the fuzzer's bytes: the listing ends
// within its bounded questions, and every setting it gives is one a table can show.
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/videodev2.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "diagnosis/diagnostic.h"
#include "diagnosis/v4l2/cameraControls.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    int questions = 0;
    const NodeAsk node = [&](unsigned long request, void* argument) {
        ++questions;
        if (!input.ConsumeBool()) return input.ConsumeIntegralInRange(1, 200);
        if (request == VIDIOC_QUERY_EXT_CTRL) {
            auto* query = static_cast<v4l2_query_ext_ctrl*>(argument);
            // Names without their terminating zero, ids that go backwards, any type or range.
            input.ConsumeData(query, sizeof *query);
        } else if (request == VIDIOC_QUERYMENU) {
            auto* entry = static_cast<v4l2_querymenu*>(argument);
            input.ConsumeData(entry->name, sizeof entry->name);
        } else if (request == VIDIOC_G_CTRL) {
            static_cast<v4l2_control*>(argument)->value = input.ConsumeIntegral<__s32>();
        }
        return 0;
    };
    const std::vector<CameraControl> controls = listControls(node, 0);
    REQUIRE(questions <= 2 * 2048 + 2);
    for (const CameraControl& control : controls) {
        REQUIRE(control.menu.size() <= 64);
        REQUIRE(control.name.size() <= 32);
        REQUIRE(printable(printableText(control.name)));
        REQUIRE(control.property < 0 || control.outside.empty());
        if (provable(control)) {
            const long long value = proofValue(control, control.value.value_or(control.minimum));
            REQUIRE(value >= control.minimum && value <= control.maximum);
        }
    }
    REQUIRE(printable(sentenceOf(summariseControls(0, controls))));
    return 0;
}
