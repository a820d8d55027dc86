// A V4L2 node's settings, from a node scripted to answer VIDIOC_QUERY_EXT_CTRL,
// VIDIOC_QUERYMENU and VIDIOC_G_CTRL as a driver does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <opencv2/videoio.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnosis/v4l2/cameraControls.h"
#include "diagnosis/words/sentences.h"

namespace {

// Plays a V4L2 device from a table of controls and checks the settings that listControls reads out
// of it. scriptedNode turns the table into a function that answers as an ioctl would, except that
// it returns 0 or an errno value directly. listControls walks the controls through it, and the
// tests look at the names, OpenCV properties, commands and prerequisites that result. A second
// node that repeats one answer tests that the walk ends, and the last tests cover the name rule
// and the summary sentence.
struct ScriptedControl {
    __u32 id;
    const char* name;
    __u32 type;
    long long minimum, maximum, step, defaultValue;
    __u32 flags;
    __s32 value;
    std::map<__u32, const char*> menu;
};

// Answers as a driver with `controls`, in id order, does.
NodeAsk scriptedNode(const std::vector<ScriptedControl>& controls) {
    // Captures the table by value, so the returned function stays valid after the vector passed in
    // is gone.
    return [controls](unsigned long request, void* argument) {
        if (request == VIDIOC_QUERY_EXT_CTRL) {
            auto* query = static_cast<v4l2_query_ext_ctrl*>(argument);
            // The caller puts the last id it was told and the "next" flags in one field; clearing
            // the flags leaves the id to go on from.
            const __u32 after =
                query->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            // An id of 0 with the next flag is how a walk begins, and it takes the first entry
            // without comparing ids.
            const bool first = (query->id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0 && after == 0;
            for (const ScriptedControl& control : controls) {
                // Passes over entries up to the id last told, so each question moves the walk on
                // by one answer; when nothing higher is left the loop ends in EINVAL, which tells
                // the caller that the walk is over.
                if (!first && control.id <= after) continue;
                *query = v4l2_query_ext_ctrl{};
                query->id = control.id;
                // The struct was zeroed just above and one byte is held back, so a name that is
                // too long is cut but still ends in a null.
                std::strncpy(query->name, control.name, sizeof query->name - 1);
                query->type = control.type;
                query->minimum = control.minimum;
                query->maximum = control.maximum;
                // The kernel's struct holds the step as unsigned, unlike the minimum, maximum and
                // default beside it.
                query->step = static_cast<__u64>(control.step);
                query->default_value = control.defaultValue;
                query->flags = control.flags;
                return 0;
            }
            return EINVAL;
        }
        if (request == VIDIOC_QUERYMENU) {
            auto* entry = static_cast<v4l2_querymenu*>(argument);
            for (const ScriptedControl& control : controls) {
                if (control.id != entry->id) continue;
                const auto item = control.menu.find(entry->index);
                // A gap in the menu gives the same EINVAL as its end. Auto Exposure runs from 0 to
                // 3 but has entries at 1 and 3 alone, so a lister must go on to the maximum and
                // not stop at the first refusal.
                if (item == control.menu.end()) return EINVAL;
                // V4L2 declares this name as an array of __u8, so it needs the cast to be written
                // as text.
                std::strncpy(reinterpret_cast<char*>(entry->name), item->second,
                             sizeof entry->name - 1);
                return 0;
            }
            return EINVAL;
        }
        if (request == VIDIOC_G_CTRL) {
            auto* value = static_cast<v4l2_control*>(argument);
            for (const ScriptedControl& control : controls) {
                if (control.id == value->id) {
                    value->value = control.value;
                    return 0;
                }
            }
            return EINVAL;
        }
        // The answer Linux gives to an ioctl that a device does not know.
        return ENOTTY;
    };
}

// A USB webcam's settings, as uvcvideo lists them, with one of a driver's own beside them.
const std::vector<ScriptedControl> webcam = {
    {V4L2_CID_USER_CLASS, "User Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0, 0, 0, 0, {}},
    {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128, 0, 128, {}},
    {V4L2_CID_AUTOGAIN, "Gain, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, 0, 1, {}},
    {V4L2_CID_GAIN,
     "Gain",
     V4L2_CTRL_TYPE_INTEGER,
     0,
     255,
     1,
     100,
     V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_VOLATILE,
     18,
     {}},
    {V4L2_CID_POWER_LINE_FREQUENCY,
     "Power Line Frequency",
     V4L2_CTRL_TYPE_MENU,
     0,
     2,
     1,
     1,
     0,
     1,
     {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}},
    {V4L2_CID_EXPOSURE_AUTO,
     "Auto Exposure",
     V4L2_CTRL_TYPE_MENU,
     0,
     3,
     1,
     3,
     0,
     3,
     {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}}},
    {V4L2_CID_EXPOSURE_ABSOLUTE,
     "Exposure Time, Absolute",
     V4L2_CTRL_TYPE_INTEGER,
     3,
     2047,
     1,
     156,
     V4L2_CTRL_FLAG_INACTIVE,
     156,
     {}},
    {V4L2_CID_PAN_ABSOLUTE,
     "Pan, Absolute",
     V4L2_CTRL_TYPE_INTEGER,
     -36000,
     36000,
     3600,
     0,
     0,
     0,
     {}},
    {V4L2_CID_PRIVACY,
     "Privacy",
     V4L2_CTRL_TYPE_BOOLEAN,
     0,
     1,
     1,
     0,
     V4L2_CTRL_FLAG_READ_ONLY,
     0,
     {}},
    {V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, -180, 180, 1, 0, V4L2_CTRL_FLAG_DISABLED, 0, {}},
};

// The reference points into `controls`, so the vector must outlive it and a temporary must not be
// passed. An unknown name throws, which fails the test with that name, as there is nothing to
// refer to.
const CameraControl& named(const std::vector<CameraControl>& controls, const std::string& name) {
    for (const CameraControl& control : controls) {
        if (control.name == name) return control;
    }
    throw std::runtime_error("no setting " + name);
}

TEST(V4l2Controls, EachWithThePropertyThatReachesItOrTheCommandThatDoes) {
    // The 2 is the device's number; it comes back as /dev/video2 in the commands expected below.
    const std::vector<CameraControl> controls = listControls(scriptedNode(webcam), 2);
    std::vector<std::string> names;
    for (const CameraControl& control : controls) names.push_back(control.name);
    // No class heading, nothing disabled; named as v4l2-ctl names them.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "brightness", "gain_automatic", "gain", "power_line_frequency",
                         "auto_exposure", "exposure_time_absolute", "pan_absolute", "privacy"}));
    const CameraControl& brightness = named(controls, "brightness");
    EXPECT_EQ(brightness.property, cv::CAP_PROP_BRIGHTNESS);
    EXPECT_EQ(brightness.figure, "brightness");
    EXPECT_EQ(brightness.value, 128);
    EXPECT_TRUE(provable(brightness));

    const CameraControl& flicker = named(controls, "power_line_frequency");
    // -1 stands for "no OpenCV property", and `outside` then carries the command that sets the
    // control instead.
    EXPECT_EQ(flicker.property, -1);
    EXPECT_EQ(flicker.outside, "v4l2-ctl -d /dev/video2 -c power_line_frequency=VALUE");
    // ASSERT, because the next line reads menu[1].
    ASSERT_EQ(flicker.menu.size(), 3u);
    EXPECT_EQ(flicker.menu[1].name, "50 Hz");

    const CameraControl& automatic = named(controls, "auto_exposure");
    EXPECT_EQ(automatic.property, cv::CAP_PROP_AUTO_EXPOSURE);
    ASSERT_EQ(automatic.menu.size(), 2u);  // 0 and 2 are not offered
    EXPECT_EQ(automatic.menu[0].value, 1);

    const CameraControl& time = named(controls, "exposure_time_absolute");
    EXPECT_EQ(time.property, cv::CAP_PROP_EXPOSURE);
    // V4L2 counts absolute exposure in steps of 100 µs, so the scripted 156 means 15.6 ms.
    EXPECT_EQ(time.unit, "100 µs");
    EXPECT_EQ(time.needs, "CAP_PROP_AUTO_EXPOSURE 1 (manual)");
    EXPECT_TRUE(time.inactive);

    const CameraControl& gain = named(controls, "gain");
    // Gain is scripted as inactive and volatile, as a driver marks a value that its automatic is
    // steering. What it needs first is therefore gain_automatic at 0, and as OpenCV has no
    // property for that switch, the text has to give the command.
    EXPECT_TRUE(ownedByItsAutomatic(gain));
    EXPECT_EQ(gain.needs,
              "gain_automatic 0 (OpenCV does not reach it: v4l2-ctl -d /dev/video2 -c "
              "gain_automatic=0)");

    // Pan turns the camera itself: it can be reached through OpenCV and yet is expected not to
    // count as provable.
    EXPECT_TRUE(named(controls, "pan_absolute").movesParts);
    EXPECT_FALSE(provable(named(controls, "pan_absolute")));
    EXPECT_TRUE(named(controls, "privacy").readOnly);
}

TEST(V4l2Controls, ANodeThatNeverStopsAnsweringIsCutOff) {
    // Counts all questions, whatever their kind, so the limit at the end covers the controls and
    // their menus together.
    int questions = 0;
    const NodeAsk endless = [&](unsigned long request, void* argument) {
        ++questions;
        if (request != VIDIOC_QUERY_EXT_CTRL) return EINVAL;
        auto* query = static_cast<v4l2_query_ext_ctrl*>(argument);
        *query = v4l2_query_ext_ctrl{};
        // An id that does not move forward must end the walk, which is why one control is expected
        // rather than many copies.
        query->id = V4L2_CID_BRIGHTNESS;  // the same control, again and again
        query->type = V4L2_CTRL_TYPE_MENU;
        // With the menu type, this maximum invites a million VIDIOC_QUERYMENU questions, each
        // refused above. As a refusal does not end a menu, a limit on the number asked has to.
        query->maximum = 1000000;
        return 0;
    };
    const std::vector<CameraControl> controls = listControls(endless, 0);
    EXPECT_EQ(controls.size(), 1u);
    EXPECT_LE(questions, 4096);
}

// Letters come out in lower case, and a run of other characters becomes one underscore, dropped at
// the end: ", " gives "_", and so does "() " before "Error". A name with no letters or digits,
// such as "--", leaves an empty string.
TEST(V4l2Controls, NamesAsV4l2CtlTakesThem) {
    EXPECT_EQ(v4l2CtlName("Exposure Time, Absolute"), "exposure_time_absolute");
    EXPECT_EQ(v4l2CtlName("Inject req_validate() Error"), "inject_req_validate_error");
    EXPECT_EQ(v4l2CtlName("Y'CbCr Encoding"), "y_cbcr_encoding");
    EXPECT_EQ(v4l2CtlName("--"), "");
}

// Of the eight settings listed, five have an OpenCV property, and gain_automatic and
// power_line_frequency need v4l2-ctl. Privacy is read-only, so it is in neither count: 5 + 2 + 1 =
// 8.
TEST(V4l2Controls, TheSummaryCountsWhatOpenCvReachesAndWhatOnlyOtherToolsDo) {
    const std::vector<CameraControl> controls = listControls(scriptedNode(webcam), 0);
    EXPECT_EQ(sentenceOf(summariseControls(0, controls)),
              "a program can change 5 of camera 0's settings through OpenCV (brightness, gain, "
              "auto_exposure, exposure_time_absolute, pan_absolute), and 2 more only with other "
              "tools (v4l2-ctl); see them, proven and put back, with webcam-check --controls 0");
}

}  // namespace
