// Each file the tool writes says whether it was written beside the finding that tells it: the
// exit status goes by the first, the words by the second. A snapshot is encoded by the platform's
// own encoder (the Windows build's OpenCV has none), as PNG or as JPEG by its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "report/htmlReport.h"
#include "report/metrics.h"
#include "report/snapshot.h"

namespace {

namespace fs = std::filesystem;

// Runs the report, metrics and snapshot writers against real folders under the system's temporary
// directory and compares three things: the flag returned, the finding beside it and what is on
// disk. The first test drives each writer through one table, once into a folder that exists and
// once into one that does not. The second reads snapshots back as raw bytes, through a small
// helper, to tell PNG from JPEG without a decoder. Both empty their folder before they start, so
// leftovers of an earlier run cannot pass for new files.
TEST(FileWritten, EachWriterSaysWhetherItWroteAsItsFindingDoes) {
    const fs::path folder = fs::temp_directory_path() / "webcam-check-file-written-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Rows come first: the picture is 64 wide and 48 high.
    const cv::Mat frame(48, 64, CV_8UC3, cv::Scalar(10, 120, 200));
    const struct {
        const char* name;
        std::function<FileWritten(const std::string& file)> write;
        const char* file;
        bool writes;           // where its folder is there
        const char* there;     // the finding then
        const char* notThere;  // the finding where the folder is not
    } writers[] = {
        {"report", [](const std::string& file) { return writeReport(file, "<p>x</p>"); },
         "report.html", true, "report.written", "report.not-written"},
        {"metrics", [](const std::string& file) { return writeMetricsFile(file, "up 1\n"); },
         "webcam.prom", true, "metrics.written", "metrics.not-written"},
        {"snapshot", [&frame](const std::string& file) { return writeSnapshot(file, frame); },
         "frame.png", true, "snapshot.written", "snapshot.not-written"},
        {"snapshot as JPEG",
         [&frame](const std::string& file) { return writeSnapshot(file, frame); }, "frame.jpg",
         true, "snapshot.written", "snapshot.not-written"},
        {"snapshot without a frame",
         [](const std::string& file) { return writeSnapshot(file, cv::Mat()); }, "none.png", false,
         "snapshot.not-written", "snapshot.not-written"},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const FileWritten there = writer.write((folder / writer.file).string());
        EXPECT_EQ(there.written, writer.writes);
        // Each case has its own file name, so a file found here can only be this writer's, and the
        // case without a frame must leave none behind.
        EXPECT_EQ(there.written, fs::exists(folder / writer.file));
        EXPECT_EQ(there.finding.id, writer.there);
        // This folder is never created, so a writer that made missing folders itself would fail
        // here.
        const FileWritten nowhere =
            writer.write((folder / "no-such-folder" / writer.file).string());
        EXPECT_FALSE(nowhere.written);
        EXPECT_EQ(nowhere.finding.id, writer.notThere);
        // The empty default makes a finding with no error fact fail as well.
        EXPECT_FALSE(nowhere.finding.facts.value("error", "").empty());
    }
    fs::remove_all(folder);
}

// The first bytes of `file`.
std::string opening(const fs::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    // A file shorter than asked gives just the bytes it has, and one that cannot be opened gives
    // an empty string.
    return bytes.substr(0, static_cast<std::size_t>(in.gcount()));
}

TEST(FileWritten, ASnapshotIsThePictureItsNameAsksForWhateverTheFramesChannels) {
    const fs::path folder = fs::temp_directory_path() / "webcam-check-snapshot-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    const std::string jpeg("\xff\xd8\xff", 3);
    const struct {
        const char* file;
        cv::Mat frame;
        const std::string& signature;
        const char* format;
    } snapshots[] = {
        {"colour.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 120, 200)), png, "PNG"},
        {"grey.png", cv::Mat(48, 64, CV_8UC1, cv::Scalar(90)), png, "PNG"},
        {"alpha.png", cv::Mat(48, 64, CV_8UC4, cv::Scalar(10, 120, 200, 255)), png, "PNG"},
        {"colour.JPG", cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 120, 200)), jpeg, "JPEG"},
        {"grey.jpeg", cv::Mat(48, 64, CV_8UC1, cv::Scalar(90)), jpeg, "JPEG"},
    };
    for (const auto& snapshot : snapshots) {
        SCOPED_TRACE(snapshot.file);
        const FileWritten written =
            writeSnapshot((folder / snapshot.file).string(), snapshot.frame);
        EXPECT_TRUE(written.written) << written.finding.facts.dump();
        EXPECT_EQ(written.finding.facts.value("format", ""), snapshot.format);
        EXPECT_EQ(opening(folder / snapshot.file, snapshot.signature.size()), snapshot.signature);
        // The limit of 1 MiB is far above these pictures, at most 64 x 48 x 4 = 12288 bytes raw,
        // so the last bytes read are the file's last.
        const std::string bytes = opening(folder / snapshot.file, 1 << 20);
        if (snapshot.format == std::string("PNG")) {
            // The header's width and height, big-endian after "IHDR".
            ASSERT_GE(bytes.size(), 24u);
            // The 8 bytes of signature and 4 of chunk length put the chunk's name at 12, the width
            // at 16 and the height at 20, hence the 24 bytes needed.
            EXPECT_EQ(bytes.substr(12, 4), "IHDR");
            // 0x40 is 64 and 0x30 is 48. The length is given because the zero bytes would
            // otherwise end the string.
            EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x30", 8));
        } else {
            // With fewer than two bytes the subtraction below would wrap round, so the test stops
            // here.
            ASSERT_GE(bytes.size(), 2u);
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xff\xd9");  // the image's end
        }
    }
    fs::remove_all(folder);
}

}  // namespace
