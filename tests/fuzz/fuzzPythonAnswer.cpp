// The probe's answer from any bytes a user's Python may write: read without crashing, judged
// into findings whose words hold, whatever the JSON holds.
#include <cstdint>
#include <string>

#include "diagnosis/userPython.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProbeRun run;
    run.started = true;
    run.output.assign(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<PythonAnswer> answer = parsePythonAnswer(run.output, &why);
    REQUIRE(answer.has_value() || !why.empty());
    const PythonCandidate python{"/usr/bin/python3", "system"};
    const Findings findings =
        judgePython(python, run, {{0, ToolRead{"V4L2", 640, 480, 30, "x"}}}, 40);
    REQUIRE(!findings.empty());
    for (const Finding& finding : findings) REQUIRE(!sentenceOf(finding).empty());
    return 0;
}
