// Why a camera could not be opened, found in device trees built in a temporary directory,
// with the kernel's answers scripted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "diagnosis/v4l2/openFailure.h"
#include "diagnosis/words/sentences.h"
#include "tests/sentenceLines.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// How a node answers the probe.
struct Answer {
    // An errno value, with 0 for a node that opens and answers.
    int error;
    // Zero means the node gives no capabilities, and the probe then leaves the caller's struct
    // untouched.
    __u32 deviceCaps;
    const char* busInfo;
};

const __u32 camera = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

// Tests lay out nodes and processes under a temporary root and then call explain(). The tree
// supplies owners, modes and open descriptors, while scriptedProbe() supplies what opening a node
// would have returned.
class OpenFailure : public TemporaryRoot {
protected:
    void SetUp() override { makeRoot({"dev", "proc"}); }

    // Returns the path so that a test can go on to change the file's owner and mode.
    fs::path addNode(int n, Answer answer) {
        const fs::path node = root / "dev" / ("video" + std::to_string(n));
        std::ofstream{node};
        answers[node] = answer;
        return node;
    }

    // A process that holds `target` open as its descriptor 3.
    void addProcess(const std::string& pid, const std::string& name, const std::string& target) {
        const fs::path dir = root / "proc" / pid;
        fs::create_directories(dir / "fd");
        // The link's text is the plain /dev path without the temporary root, as the kernel shows
        // it. A symlink may dangle, so the target need not exist.
        fs::create_symlink(target, dir / "fd/3");
        std::ofstream(dir / "comm") << name << '\n';
    }

    // The probe, answering as the nodes added say.
    int scriptedProbe(const fs::path& node, v4l2_capability* caps) const {
        const auto found = answers.find(node);
        // A node never added answers like a missing file, which is how the tests ask about an
        // unplugged camera.
        if (found == answers.end()) return ENOENT;
        const Answer& answer = found->second;
        // Capabilities are filled in even when an error is returned as well. That is how a busy
        // node (EBUSY) can still be recognised as a camera.
        if (answer.deviceCaps != 0) {
            caps->capabilities = answer.deviceCaps | V4L2_CAP_DEVICE_CAPS;
            caps->device_caps = answer.deviceCaps;
            std::strncpy(reinterpret_cast<char*>(caps->bus_info), answer.busInfo,
                         sizeof caps->bus_info);
        }
        return answer.error;
    }

    std::string explain(int index) {
        return sentenceLine(
            explainOpenFailure(root, index, [&](const fs::path& node, v4l2_capability* caps) {
                return scriptedProbe(node, caps);
            }));
    }

    std::map<fs::path, Answer> answers;
};

TEST_F(OpenFailure, NoPermissionNamesTheGroupThatGivesAccess) {
    const fs::path node = addNode(0, {EACCES, 0, ""});
    const gid_t video = 44;  // Debian's fixed id of the group video
    // The expected sentence names owner root and group video, so without the right to change them
    // there is nothing to compare and the test is skipped.
    if (::chown(node.c_str(), 0, video) != 0) GTEST_SKIP() << "changing the group needs root";
    // Replaces the mode the file was created with, whatever the umask, by 0660, the "-rw-rw----"
    // of the sentence.
    fs::permissions(node, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write);
    EXPECT_EQ(explain(0),
              "no permission to open /dev/video0 (owner root, group video, mode -rw-rw----): "
              "add your user to the group video (sudo usermod -aG video \"$USER\"), then log "
              "in again");

    // With the group's bits gone, joining the group would no longer help, so the advice must
    // change although owner and group are the same.
    fs::permissions(node, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(explain(0),
              "no permission to open /dev/video0 (owner root, group video, mode -rw-------): "
              "only its owner may use it; ask the administrator for access");
}

TEST_F(OpenFailure, InUseNamesTheProgramsThatHoldTheNode) {
    addNode(1, {EBUSY, camera, "usb-1"});
    addProcess("812", "v4l2-ctl", "/dev/video1");
    // "/dev/video10" begins with "/dev/video1", so a comparison by prefix would wrongly name this
    // program.
    addProcess("813", "other", "/dev/video10");
    addProcess("900", "cheese", "/dev/video1");
    // proc also holds entries that are not process numbers; this one holds the node open and still
    // must not be listed.
    addProcess("self", "not a process", "/dev/video1");
    const std::string reason = explain(1);
    // Either order of the two programs is accepted, but the rest of the sentence is compared in
    // full. The reason is streamed because EXPECT_TRUE alone would not show the text.
    EXPECT_TRUE(reason ==
                    "/dev/video1 is in use by another program: v4l2-ctl (process 812), "
                    "cheese (process 900); close it and try again" ||
                reason ==
                    "/dev/video1 is in use by another program: cheese (process 900), "
                    "v4l2-ctl (process 812); close it and try again")
        << reason;

    // With no process list to search, the holder stays unknown, but EBUSY still proves there is
    // one.
    fs::remove_all(root / "proc");
    EXPECT_EQ(explain(1),
              "/dev/video1 is in use by another program (one this user cannot see); close it "
              "and try again");
}

TEST_F(OpenFailure, AProcTreeOfAnySizeGivesOneShortLine) {
    addNode(0, {EBUSY, camera, "usb-1"});
    // Twenty holders, of which eight are to be named, 100 to 107, leaving the "12 more" expected
    // below.
    for (int pid = 100; pid < 120; ++pid) {
        addProcess(std::to_string(pid), std::string(5000, 'n'), "/dev/video0");
    }
    // Twenty nines exceed even an unsigned 64-bit number, so the conversion overflows. The entry
    // must be neither named nor counted, or the remainder would be 13.
    addProcess("99999999999999999999", "too large for a process id", "/dev/video0");
    const std::string reason = explain(0);
    EXPECT_EQ(reason.find("99999"), std::string::npos);
    // This alone would also match the tail of a longer name; together with the next check, which
    // forbids 65 in a row, it fixes the cut at exactly 64 characters.
    EXPECT_NE(reason.find(std::string(64, 'n') + " (process 100)"), std::string::npos) << reason;
    EXPECT_EQ(reason.find(std::string(65, 'n')), std::string::npos);
    EXPECT_NE(reason.find(" (process 107) and 12 more; close it and try again"), std::string::npos)
        << reason;
}

TEST_F(OpenFailure, ANodeThatDoesNotCapturePointsToTheSameDevicesCamera) {
    // Nodes belong together by bus name: 0, 1 and 2 form one device, 3 stands alone, and 4 and 5
    // form another. So asking about 2 leads to 0, and asking about 3 finds no camera even though
    // others exist.
    addNode(0, {0, V4L2_CAP_VIDEO_CAPTURE, "platform:vivid-000"});
    addNode(1, {0, V4L2_CAP_VIDEO_OUTPUT, "platform:vivid-000"});
    addNode(2, {0, V4L2_CAP_META_CAPTURE, "platform:vivid-000"});
    addNode(3, {0, V4L2_CAP_META_CAPTURE, "usb-0000:00:14.0-1"});
    addNode(4, {EBUSY, camera, "usb-0000:00:14.0-2"});
    addNode(5, {0, V4L2_CAP_META_CAPTURE, "usb-0000:00:14.0-2"});
    EXPECT_EQ(explain(2),
              "/dev/video2 is not a video capture node but a metadata capture node; choose 0 "
              "(/dev/video0), the same device's camera");
    EXPECT_EQ(explain(1),
              "/dev/video1 is not a video capture node but a video output node; choose 0 "
              "(/dev/video0), the same device's camera");
    EXPECT_EQ(explain(3),
              "/dev/video3 is not a video capture node but a metadata capture node; no node of "
              "the same device captures video");
    // A camera busy with another program is still the camera to choose.
    EXPECT_EQ(explain(5),
              "/dev/video5 is not a video capture node but a metadata capture node; choose 4 "
              "(/dev/video4), the same device's camera");
}

TEST_F(OpenFailure, OtherAnswers) {
    addNode(0, {ENODEV, 0, ""});
    addNode(1, {EIO, 0, ""});
    addNode(2, {0, camera, "usb-1"});
    addNode(3, {ENOTTY, 0, ""});
    // Shared by two answers: ENODEV from a node still in the tree and ENOENT from one that is not
    // there.
    const std::string gone =
        " is gone: the camera was unplugged or switched off since it was listed; connect it "
        "and start again";
    EXPECT_EQ(explain(0), "/dev/video0" + gone);
    EXPECT_EQ(explain(7), "/dev/video7" + gone);  // no node at all
    // The system's own text is looked up rather than written out, since its wording depends on the
    // C library.
    EXPECT_EQ(explain(1), "/dev/video1 cannot be opened: " + std::string(std::strerror(EIO)));
    EXPECT_EQ(explain(2), "");  // it opens and answers as a camera: nothing to add
    EXPECT_EQ(explain(3), "/dev/video3 is not a V4L2 device");
}

// After frames came: a node gone is an unplugged camera; one that still answers is not.
TEST_F(OpenFailure, ACameraGoneMidTrialWasUnplugged) {
    addNode(0, {ENODEV, 0, ""});
    addNode(2, {0, camera, "usb-1"});
    // Named and kept because three calls below share it.
    const NodeProbe probe = [&](const fs::path& node, v4l2_capability* caps) {
        return scriptedProbe(node, caps);
    };
    const std::optional<Finding> unplugged = explainUnplugged(root, 0, 27, probe);
    // Has to be an ASSERT, as the next step dereferences the optional.
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(sentenceOf(*unplugged),
              "/dev/video0 went away after 27 frames: the camera was unplugged, or its USB link "
              "reset; connect it again, then start again");
    // A node missing from the tree counts as unplugged too, not only one that answers ENODEV.
    EXPECT_TRUE(explainUnplugged(root, 5, 1, probe)) << "no node at all";
    EXPECT_FALSE(explainUnplugged(root, 2, 27, probe));
}

}  // namespace
