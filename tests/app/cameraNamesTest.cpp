// Cameras named by a path on the command line: each resolved and told, or bad usage.
#include <gtest/gtest.h>

#include <map>

#include "app/cameraNames.h"

namespace {

// Stands in for the look-up on a real machine: two links lead to cameras 2 and 0, and any other
// name gets no number but a reason.
CameraName knownCameras(const std::string& name) {
    static const std::map<std::string, CameraName> known{
        {"/dev/v4l/by-id/front", {2, "/dev/video2", ""}},
        {"/dev/v4l/by-id/back", {0, "/dev/video0", ""}},
    };
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    return {std::nullopt, "", "'" + name + "' does not exist"};
}

// The two lists run side by side, with -1 where the text is a name still to be resolved. devices
// must not be empty, because front() is taken for the single-camera field.
Arguments trialOf(std::vector<int> devices, std::vector<std::string> texts) {
    Arguments arguments;
    arguments.command = Command::Trial;
    arguments.devices = devices;
    arguments.deviceTexts = texts;
    arguments.device = devices.front();
    arguments.json = true;
    return arguments;
}

TEST(CameraNamesOnTheCommandLine, BecomeTheirNumbersEachTold) {
    Findings told;
    const Arguments resolved =
        resolveCameraNames(trialOf({1, -1}, {"1", "/dev/v4l/by-id/front"}), knownCameras, &told);
    EXPECT_EQ(resolved.command, Command::Trial);
    // "1" was a number already and stays without a finding; the link's -1 becomes 2, so told holds
    // one entry.
    EXPECT_EQ(resolved.devices, (std::vector<int>{1, 2}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, "devices.named");
    EXPECT_EQ(told[0].facts["device"], 2);
    EXPECT_EQ(told[0].facts["node"], "/dev/video2");
    const Arguments first =
        resolveCameraNames(trialOf({-1}, {"/dev/v4l/by-id/back"}), knownCameras, &told);
    // The single device was -1 as well and has to follow the list.
    EXPECT_EQ(first.device, 0);
}

TEST(CameraNamesOnTheCommandLine, ThatAreNoCameraOrGivenTwiceAreBadUsage) {
    Findings told;
    const Arguments missing =
        resolveCameraNames(trialOf({-1}, {"/dev/v4l/by-id/side"}), knownCameras, &told);
    EXPECT_EQ(missing.command, Command::BadUsage);
    EXPECT_EQ(missing.error, "'/dev/v4l/by-id/side' does not exist");
    // The wish for JSON outlives the change to bad usage.
    EXPECT_TRUE(missing.json);
    const Arguments twice =
        resolveCameraNames(trialOf({-1, 2}, {"/dev/v4l/by-id/front", "2"}), knownCameras, &told);
    EXPECT_EQ(twice.command, Command::BadUsage);
    // The clash shows only once the link is resolved to 2.
    EXPECT_EQ(twice.error, "camera 2 is given twice, once as /dev/v4l/by-id/front");
    EXPECT_TRUE(told.empty());
}

}  // namespace
