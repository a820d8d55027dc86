// DirectShow's camera list against Media Foundation's, matched by device path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/otherNumbering.h"
#include "diagnosis/words/sentences.h"

namespace {

// Feeds pairs of short camera lists to compareNumberings and checks what it tells of their
// differences. A camera's position in a list is its number there, so the same few constants, put
// in varying order, make up the cases. The first test flattens the findings with summary, which
// shows kind, numbers and order in one string; the second turns them into text with sentenceOf and
// checks the full wording.
const ListedCamera front{"Integrated Camera", "\\\\?\\usb#vid_04f2&pid_b6d9&mi_00#6&1#{65e8773d}"};
const ListedCamera usb{"HD Webcam C270", "\\\\?\\usb#vid_046d&pid_0825&mi_00#7&2#{65e8773d}"};
// Without a path there is nothing to match on, so this camera is expected to count as DirectShow's
// alone.
const ListedCamera obs{"OBS Virtual Camera", ""};

ListedCamera upperCase(ListedCamera camera) {
    // std::toupper is undefined for negative values, which a plain char may hold, hence the cast
    // to unsigned char first.
    for (char& c : camera.path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return camera;
}

// Each finding as "id device[>mediaFoundation]".
std::string summary(const Findings& findings) {
    std::string text;
    for (const Finding& finding : findings) {
        // A finding about no single camera has no "device" fact and shows as -1, as in "msmf.none
        // -1". For msmf.mf-only the number is Media Foundation's: with {front} against {front,
        // usb} it is 1, a number DirectShow's list does not reach.
        text += finding.id + " " + std::to_string(finding.facts.value("device", -1));
        if (finding.facts.contains("mediaFoundation")) {
            text += ">" + std::to_string(finding.facts["mediaFoundation"].get<int>());
        }
        text += "; ";
    }
    return text;
}

TEST(CompareNumberings, TellsOnlyWhereTheTwoListsDiffer) {
    const struct {
        const char* name;
        std::vector<ListedCamera> directShow;
        std::vector<ListedCamera> mediaFoundation;
        std::string findings;
    } cases[] = {
        {"the same order", {front, usb}, {front, usb}, ""},
        {"two swapped",
         {front, usb},
         {usb, front},
         "msmf.other-number 0>1; msmf.other-number 1>0; "},
        {"a DirectShow-only virtual camera first",
         {obs, front, usb},
         {front, usb},
         "msmf.dshow-only 0; msmf.other-number 1>0; msmf.other-number 2>1; "},
        {"a camera only Media Foundation lists", {front}, {front, usb}, "msmf.mf-only 1; "},
        {"paths that differ only in case", {front, usb}, {upperCase(front), upperCase(usb)}, ""},
        {"Media Foundation lists none", {front, usb}, {}, "msmf.none -1; "},
        {"neither lists any", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(compareNumberings(c.directShow, c.mediaFoundation)), c.findings);
    }
}

TEST(CompareNumberings, SaysWhatAProgramPassesToReachEachCamera) {
    // obs is missing from the second list, front moves from 1 to 0, and usb is missing from the
    // first, so one call yields three kinds of finding. Those for DirectShow's cameras come first,
    // in its order.
    const Findings swapped = compareNumberings({obs, front}, {front, usb});
    // Stops the test here on a wrong count, since the lines below index up to swapped[2].
    ASSERT_EQ(swapped.size(), 3u);
    EXPECT_EQ(sentenceOf(swapped[0]),
              "camera 0 (OBS Virtual Camera) is not in Media Foundation's list, as "
              "DirectShow-only virtual cameras (OBS's, for one) are not: cv::VideoCapture(0) in "
              "OpenCV's usual Windows builds, which try CAP_MSMF first, does not reach it; open "
              "it with cv::VideoCapture(0, cv::CAP_DSHOW)");
    EXPECT_EQ(sentenceOf(swapped[1]),
              "camera 1 (Integrated Camera) is Media Foundation's camera 0: a program built with "
              "OpenCV's usual Windows builds, which try CAP_MSMF first, opens it with "
              "cv::VideoCapture(0), not 1; cv::VideoCapture(1, cv::CAP_DSHOW) opens it by this "
              "list's number");
    EXPECT_EQ(sentenceOf(swapped[2]),
              "Media Foundation lists a camera that DirectShow does not: its camera 1 (HD Webcam "
              "C270); a program reaches it with cv::VideoCapture(1, cv::CAP_MSMF)");
    // The false marks the empty list as a failed question rather than an answer of no cameras,
    // which the table above expects as msmf.none.
    EXPECT_EQ(sentenceOf(compareNumberings({front, usb}, {}, false).front()),
              "Media Foundation could not be asked for its cameras here (DirectShow lists 2): a "
              "program built with OpenCV's usual Windows builds, which try CAP_MSMF first, falls "
              "back to DirectShow, so there cv::VideoCapture(k) reads camera k of this list");
}

}  // namespace
