// Virtual cameras of v4l2loopback: what is said of one that nothing feeds, of a feed that
// stopped, and of the damaged frames a decoder complains about.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "capture/errorDiversion.h"
#include "diagnosis/decoderMessages.h"
#include "diagnosis/v4l2/virtualCamera.h"
#include "tests/sentenceLines.h"

namespace fs = std::filesystem;

namespace {

// Makes a node query that knows only /dev/video3 and gives nullopt for any other path. The closure
// copies the two pointers, not the text, so driver and card must outlive it, as string literals
// do.
NodeQuery answering(const char* driver, const char* card, __u32 deviceCaps, bool hasFormat) {
    return [=](const fs::path& node) -> std::optional<NodeAnswer> {
        if (node != fs::path("/dev/video3")) return std::nullopt;
        NodeAnswer answer;
        // The driver and card fields are fixed arrays of unsigned bytes, hence the cast. strncpy
        // stays within the field and fills the remainder with zeros, but a text as long as the
        // field would get no terminator.
        std::strncpy(reinterpret_cast<char*>(answer.caps.driver), driver,
                     sizeof answer.caps.driver);
        std::strncpy(reinterpret_cast<char*>(answer.caps.card), card, sizeof answer.caps.card);
        // V4L2_CAP_DEVICE_CAPS tells a reader that device_caps is filled in; without it only the
        // capabilities of the whole device count.
        answer.caps.capabilities = deviceCaps | V4L2_CAP_DEVICE_CAPS;
        answer.caps.device_caps = deviceCaps;
        answer.hasCaptureFormat = hasFormat;
        return answer;
    };
}

TEST(VirtualCamera, OneThatNothingFeedsIsSaidAsSuchWithWhatToStart) {
    const std::string unfed =
        "/dev/video3 is a virtual camera, \"OBS Virtual Camera\" (v4l2loopback), that no program "
        "is feeding yet: start the program's virtual camera (in OBS: \"Start Virtual Camera\") "
        "or the program that writes into it, then try again";
    // exclusive_caps=1: an output node; exclusive_caps=0: a capture node without a format.
    EXPECT_EQ(sentenceLine(explainUnfedCamera(
                  "/", 3, answering("v4l2 loopback", "OBS Virtual Camera", 0x05200002, false))),
              unfed);
    // In the last digit, bit 0x1 is video capture and 0x2 video output. Here both are set, so the
    // missing format is what shows that nothing feeds the node.
    EXPECT_EQ(sentenceLine(explainUnfedCamera(
                  "/", 3, answering("v4l2 loopback", "OBS Virtual Camera", 0x05200003, false))),
              unfed);
    // Three reasons to stay silent: a capture format exists, so something feeds the node; the
    // driver is not v4l2loopback, although the node is an output; and node 2 gives no answer at
    // all.
    EXPECT_FALSE(explainUnfedCamera("/", 3, answering("v4l2 loopback", "Fed", 0x05200001, true)));
    EXPECT_FALSE(explainUnfedCamera("/", 3, answering("vivid", "vivid-000-vid-out", 0x2, false)));
    EXPECT_FALSE(explainUnfedCamera("/", 2, answering("v4l2 loopback", "Elsewhere", 0x2, false)));
}

TEST(VirtualCamera, FramesThatStopAreTheFeedingProgramsThatStopped) {
    EXPECT_EQ(
        sentenceLine(explainStoppedFeed(
            "/", 3, 326, answering("v4l2 loopback", "Dummy video device (0x0000)", 0x2, false))),
        "the program feeding the virtual camera \"Dummy video device (0x0000)\" "
        "(/dev/video3, v4l2loopback) stopped after 326 frames: it quit or stopped its "
        "virtual camera; start it again, then try again");
    // A real camera that stops after some frames gets no such sentence, whatever the count.
    EXPECT_FALSE(explainStoppedFeed("/", 3, 12, answering("uvcvideo", "Camera", 0x1, true)));
    EXPECT_EQ(virtualCameraLabel("/", 3, answering("v4l2 loopback", "OBS", 0x1, true)), "OBS");
}

// What the decoder wrote for a run of frames, and what is to come of it. The expected sentence may
// be just the beginning of the real one.
struct DecoderCase {
    const char* name;
    std::vector<std::string> framesWrote;  // what each frame's decoding wrote
    std::string passedOn;
    std::string sentence;
};

const std::string corrupt = "Corrupt JPEG data: 2 extraneous bytes before marker 0xd9\n";

// Damaged frames and complaints are counted apart: in the second case one frame complains once and
// another twice, giving 2 frames and 3 complaints. The message quoted is the first one seen, not
// the most frequent: the last case has the corrupt line twice but quotes the premature end.
const DecoderCase decoderCases[] = {
    {"NoneComplains", {"", "", ""}, "", ""},
    {"SomeFramesDamaged",
     {corrupt, "", corrupt + "Premature end of JPEG file\n", "a library's own line\n"},
     "a library's own line\n",
     "2 of the 4 frames read arrived damaged: the JPEG decoder complained 3 times, once with "
     "\"Corrupt JPEG data: 2 extraneous bytes before marker 0xd9\"; a camera or a USB link that "
     "cuts frames short sends such frames, and so does a program that overwrites a buffer still "
     "being read (v4l2loopback keeps 2 by default)"},
    {"EveryFrameDamaged",
     {"Premature end of JPEG file\n", corrupt, corrupt},
     "",
     "3 of the 3 frames read arrived damaged: the JPEG decoder complained 3 times, once with "
     "\"Premature end of JPEG file\"; a camera"},
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

class DecoderComplaints : public testing::TestWithParam<DecoderCase> {};

TEST_P(DecoderComplaints, AreCountedAFrameAtATimeAndSaidOnce) {
    const DecoderCase& c = GetParam();
    DecoderTally tally;
    std::string passedOn;
    // One call stands for one frame, which is how two complaints in the same text still count as a
    // single damaged frame. What the decoder did not write comes back, to be passed on.
    for (const std::string& wrote : c.framesWrote) passedOn += tallyDecoderOutput(tally, wrote);
    EXPECT_EQ(passedOn, c.passedOn);
    const std::string sentence =
        sentenceLine(judgeDecoder(tally, static_cast<int>(c.framesWrote.size())));
    // Compares only as many characters as the table gives, so a case may end early. An empty
    // expectation would match anything here, which is why the next check compares emptiness as
    // well.
    EXPECT_EQ(sentence.substr(0, c.sentence.size()), c.sentence);
    EXPECT_EQ(sentence.empty(), c.sentence.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, DecoderComplaints, testing::ValuesIn(decoderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The order of nesting matters: the test framework captures stderr first and the diversion goes on
// top, so restoring leads back to the capture, where the last line can be checked.
TEST(ErrorDiversion, WhatLibrariesWriteIsTakenInWholeLinesAndTheRestGoesOn) {
    testing::internal::CaptureStderr();
    DivertedErrors diverted = divertStandardError();
    ASSERT_GE(diverted.pipe, 0);
    // Writes one whole line and the beginning of a second in a single call, so the split has to be
    // made at the newline and not at the end of a write.
    std::fprintf(stderr, "%sa line, and the start of ", corrupt.c_str());
    EXPECT_EQ(takeDivertedLines(diverted), corrupt);  // the line begun waits for its end
    passThrough(diverted, "passed on\n");
    std::fprintf(stderr, "another");
    // A writer that fills the pipe loses the rest; it never waits.
    const std::string flood(4 << 20, 'x');
    // 4 MiB are far more than the pipe takes by default. Both a short count and -1 pass, as the
    // comparison is signed; a blocking write would hang the test here.
    EXPECT_LT(::write(STDERR_FILENO, flood.data(), flood.size()),
              static_cast<ssize_t>(flood.size()));
    // Restoring hands back what was still waiting: the begun line, its continuation and as much of
    // the flood as fitted. The flood has no newline, so the one at the end is added.
    const std::string rest = restoreStandardError(diverted);
    EXPECT_EQ(rest.rfind("a line, and the start of another", 0), 0u);
    EXPECT_EQ(rest.back(), '\n');
    std::fprintf(stderr, "back\n");
    // Only the text passed through and the line written after restoring reached the real stderr;
    // nothing that was diverted leaked.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "passed on\nback\n");
}

}  // namespace
