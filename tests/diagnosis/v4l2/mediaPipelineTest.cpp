// Capture nodes of media-controller pipelines, with the kernel's answers scripted over a device
// tree built in a temporary directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "diagnosis/v4l2/mediaPipeline.h"
#include "tests/sentenceLines.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// What one scripted media device answers. The members are bare pointers that nothing here copies,
// so whatever they point to must outlive the fixture, as the string literals in the tests do.
struct Media {
    const char* driver;
    const char* model;
    const char* busInfo;
};

// Each test adds nodes and media devices, then calls explain(), whose three callbacks answer from
// the maps below instead of asking a kernel.
class MediaPipeline : public TemporaryRoot {
protected:
    void SetUp() override { makeRoot({"dev"}); }

    // A node exists twice, as an empty file in the tree and as an entry in `nodes` that answers
    // for it.
    void addNode(int n, __u32 deviceCaps, const char* busInfo) {
        std::ofstream{root / "dev" / ("video" + std::to_string(n))};
        nodes[n] = {deviceCaps, busInfo};
    }
    // The key is the full path, because the media callback is handed a path to look up.
    void addMedia(int n, Media media) {
        std::ofstream{root / "dev" / ("media" + std::to_string(n))};
        medias[root / "dev" / ("media" + std::to_string(n))] = media;
    }

    std::string explain(int index) {
        return sentenceLine(explainMediaPipeline(
            root, index,
            [&](const fs::path& node, v4l2_capability* caps) {
                for (const auto& [n, answer] : nodes) {
                    // Whole paths are compared, so video1 cannot answer for video10.
                    if (node != root / "dev" / ("video" + std::to_string(n))) continue;
                    // The V4L2_CAP_DEVICE_CAPS flag declares device_caps valid; without it a
                    // reader of the struct has to fall back on `capabilities`.
                    caps->capabilities = answer.first | V4L2_CAP_DEVICE_CAPS;
                    caps->device_caps = answer.first;
                    // strncpy stops at the field's size and pads a shorter string with zeros, but
                    // leaves no terminator if the string fills the field, so test names have to
                    // stay shorter.
                    std::strncpy(reinterpret_cast<char*>(caps->bus_info), answer.second,
                                 sizeof caps->bus_info);
                    return 0;
                }
                return ENOENT;
            },
            [&](const fs::path& node, media_device_info* info) {
                const auto found = medias.find(node);
                if (found == medias.end()) return false;
                std::strncpy(info->driver, found->second.driver, sizeof info->driver);
                std::strncpy(info->model, found->second.model, sizeof info->model);
                std::strncpy(info->bus_info, found->second.busInfo, sizeof info->bus_info);
                return true;
            },
            [&](const fs::path&) {
                // Counted so that a test can prove no stream was started on a node that is not
                // this case.
                ++streamsStarted;
                return streamError;
            }));
    }

    std::map<int, std::pair<__u32, const char*>> nodes;
    std::map<fs::path, Media> medias;
    int streamError = 0;
    int streamsStarted = 0;
};

// V4L2_CAP_IO_MC is what sets this node apart from a webcam's: its inputs and formats are set up
// through the media controller.
const __u32 pipelineNode = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_IO_MC;
const std::string onlyWebcams =
    "): OpenCV's V4L2 back end reads only cameras that stream without a pipeline set up (USB "
    "webcams and the like)";
const std::string whatDrivesIt = "; libcamera drives such cameras";

TEST_F(MediaPipeline, NamesTheMediaDeviceOnTheSameBusAndAPipelineThatDoesNotMatch) {
    addNode(0, pipelineNode, "platform:vimc");
    // A media device on another bus comes first, so the expected /dev/media1 can be reached only
    // by comparing bus names, not by taking the first one.
    addMedia(0, {"uvcvideo", "USB Camera", "usb-0000:00:14.0-1"});
    addMedia(1, {"vimc", "VIMC MDEV", "platform:vimc"});
    streamError = EPIPE;
    EXPECT_EQ(explain(0),
              "/dev/video0 is a capture node of a camera pipeline that the media controller sets "
              "up (/dev/media1, driver vimc, model VIMC MDEV" +
                  onlyWebcams +
                  ", and starting this one fails with EPIPE: the formats along the pipeline do "
                  "not match" +
                  whatDrivesIt);
}

TEST_F(MediaPipeline, WithoutItsMediaDeviceAndWithAnotherStreamingFailure) {
    // The multi-planar capture flag counts as capture too, and the lone media device is on a
    // foreign bus, so none may be named.
    addNode(2, V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_IO_MC, "platform:rkisp1");
    addMedia(0, {"uvcvideo", "", "usb-0000:00:14.0-1"});
    // Unlike EPIPE above, EINVAL adds no clause about the failed start to the sentence.
    streamError = EINVAL;
    EXPECT_EQ(explain(2),
              "/dev/video2 is a capture node of a camera pipeline that the media controller sets "
              "up (its media device was not found" +
                  onlyWebcams + whatDrivesIt);
}

TEST_F(MediaPipeline, AnyOtherNodeIsNotThisCaseAndIsNotStarted) {
    // It shares its bus with a media device and captures, but lacks V4L2_CAP_IO_MC, so the
    // matching bus alone must not make it a pipeline node.
    addNode(0, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, "usb-0000:00:14.0-1");
    addMedia(0, {"uvcvideo", "USB Camera", "usb-0000:00:14.0-1"});
    EXPECT_EQ(explain(0), "");
    EXPECT_EQ(explain(5), "");  // no node at all
    EXPECT_EQ(streamsStarted, 0);
}

}  // namespace
