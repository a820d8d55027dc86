// Each file the tool writes says whether it was written beside the finding that tells it: the
// exit status goes by the first, the words by the second. A snapshot that is written needs the
// platform's image encoder: the command's tests prove that one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "report/htmlReport.h"
#include "report/metrics.h"
#include "report/snapshot.h"

namespace {

namespace fs = std::filesystem;

TEST(FileWritten, EachWriterSaysWhetherItWroteAsItsFindingDoes) {
    const fs::path folder = fs::temp_directory_path() / "webcam-check-file-written-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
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
        {"snapshot without a frame",
         [](const std::string& file) { return writeSnapshot(file, cv::Mat()); }, "none.png", false,
         "snapshot.not-written", "snapshot.not-written"},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const FileWritten there = writer.write((folder / writer.file).string());
        EXPECT_EQ(there.written, writer.writes);
        EXPECT_EQ(there.written, fs::exists(folder / writer.file));
        EXPECT_EQ(there.finding.id, writer.there);
        const FileWritten nowhere =
            writer.write((folder / "no-such-folder" / writer.file).string());
        EXPECT_FALSE(nowhere.written);
        EXPECT_EQ(nowhere.finding.id, writer.notThere);
        EXPECT_FALSE(nowhere.finding.facts.value("error", "").empty());
    }
    fs::remove_all(folder);
}

}  // namespace
