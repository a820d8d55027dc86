// What a library left open on a camera's node is found among the tool's own descriptors and let
// go of, its number kept, so that a late close of it closes nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "capture/cameraPlatform.h"
#include "diagnosis/words/sentences.h"

namespace {

TEST(Descriptors, ALeftOpenNodeIsFoundAndLetGoOfUnderItsNumber) {
    const std::string node =
        (std::filesystem::temp_directory_path() / ("webcam-check-node-" + std::to_string(getpid())))
            .string();
    std::FILE* made = std::fopen(node.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(descriptorsOf(node).empty());
    const int fd = ::open(node.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(descriptorsOf(node), std::vector<int>{fd});
    // A node gone from under it (unplugged) is still held.
    std::filesystem::remove(node);
    EXPECT_EQ(descriptorsOf(node), std::vector<int>{fd});
    letGoOfDescriptor(fd);
    EXPECT_TRUE(descriptorsOf(node).empty());
    // The number is still open, on /dev/null: the library's close of it closes only that.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)), "/dev/null");
    EXPECT_EQ(::close(fd), 0);
}

TEST(Descriptors, ANodeKeptAfterReleaseIsTold) {
    Finding kept{"default.kept-node"};
    kept.facts = {
        {"device", 0}, {"backend", "GSTREAMER"}, {"node", "/dev/video0"}, {"descriptors", 1}};
    EXPECT_EQ(sentenceOf(kept),
              "after release(), OpenCV's GSTREAMER back end still held /dev/video0 open (1 "
              "descriptor): while a program that read camera 0 through it runs, the node stays "
              "taken, and the camera unplugged and plugged in again comes back under another "
              "number; this tool let go of it");
}

}  // namespace
