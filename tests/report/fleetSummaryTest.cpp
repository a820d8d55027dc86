// Many hosts' documents gathered: the failures first, each reason counted across hosts, and the
// documents that cannot be trusted left out and told; the page escapes what they hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/fleetPage.h"
#include "report/fleetSummary.h"

namespace {

// A document of the tool with one trial on camera 0 named `label`.
std::string trialDocument(const std::string& label, bool compatible, int frames,
                          const std::string& findings) {
    // The label goes through dump(), which adds the quotes and escapes what is inside, so a label
    // with quotes or markup still gives valid JSON. The findings are pasted in as they are: the
    // caller passes JSON objects joined by commas, or nothing for an empty list.
    return R"({"format": 1, "tool": {"name": "webcam-check", "version": "1.0.0"},
      "machine": {"hostName": "h", "time": "2027-01-02T22:00:00Z"},
      "devices": [{"index": 0, "label": )" +
           Facts(label).dump() + R"(, "kind": "colour",
        "identity": {"byId": ["/dev/v4l/by-id/usb-cam-video-index0"]}}],
      "findings": [],
      "trial": {"device": 0, "backend": "V4L2", "opened": true, "framesRead": )" +
           std::to_string(frames) + R"(, "compatible": )" + (compatible ? "true" : "false") +
           R"(, "readFps": 29.9, "taken": {"fourcc": "YUYV", "size": {"width": 640, "height": 480}, "fps": 30},
        "offers": [], "findings": [)" +
           findings + "]}}";
}

// Tells what was read, not why a trial failed. It stands before the failure in lab3's list, so a
// summary that took the first finding as the reason would be caught.
const std::string framesRead =
    R"({"id": "trial.frames-read", "sentence": "read 60 frames", "facts": {}})";
// Given by lab2 and by the second document of lab3, which makes it a reason shared by two hosts.
const std::string noPermission =
    R"({"id": "open.no-permission", "sentence": "the user is not in the group video", "facts": {}})";
const std::string stopped =
    R"({"id": "trial.read-failed", "sentence": "the camera stopped after 12 frames", "facts": {}})";

// One host for each case: a compatible camera, failures, a document cut short, another format,
// another tool, markup in the names, no document at all, fields of the wrong type, and a run that
// ended without a trial. The compatible lab1 comes first here so that the expected order can't
// come from the input's order.
std::vector<FleetHost> fleet() {
    return {
        {"lab1",
         {{"webcam-check.json", trialDocument("Integrated Camera", true, 60, framesRead)}},
         "",
         false},
        {"lab2",
         {{"webcam-check.json", trialDocument("Integrated Camera", false, 0, noPermission)}},
         "",
         false},
        {"lab3",
         {{"webcam-check.json", trialDocument("USB Camera", false, 12, framesRead + "," + stopped)},
          {"other.json", trialDocument("USB Camera", false, 0, noPermission)}},
         "",
         false},
        {"lab4",
         {{"webcam-check.json", R"({"format": 1, "tool": {"name": "webcam-check", "versi)"}},
         "",
         false},
        {"lab5",
         {{"webcam-check.json",
           R"({"format": 2, "tool": {"name": "webcam-check", "version": "9"}, "devices": []})"}},
         "",
         false},
        {"lab6",
         {{"webcam-check.json",
           R"({"format": 1, "tool": {"name": "another-tool"}, "devices": []})"}},
         "",
         false},
        {"<b>lab7</b>",
         {{"webcam-check.json", trialDocument("<script>alert(1)</script>", false, 3, stopped)}},
         "",
         false},
        {"lab8", {}, "unreachable: Failed to connect to the host via ssh", false},
        {"lab9",
         {{"webcam-check.json", R"({"format": 1, "tool": {"name": "webcam-check", "version": "1"},
          "devices": [{"index": "zero", "label": 5}], "findings": "none",
          "trial": {"device": [], "compatible": "yes", "findings": {"id": 1}}})"}},
         "",
         false},
        {"lab10",
         {{"webcam-check.json",
           R"({"format": 1, "tool": {"name": "webcam-check", "version": "1"},
          "devices": [{"index": 0, "label": "Stalling Camera"}],
          "findings": [{"id": "run.time-limit", "sentence": "the run reached its time limit",
                        "facts": {"limitSeconds": 8, "stage": "trial", "device": 0}}]})"}},
         "",
         false},
    };
}

TEST(FleetSummary, PutsTheFailuresFirstAndCountsEachReasonAcrossHosts) {
    const Facts summary = fleetSummary(fleet());
    std::vector<std::string> order;
    // The lookups by position further down (4, 2 and 9) rest on this order. A plain text sort
    // would put lab10 before lab2; it is expected after lab9, behind the hosts whose trial was not
    // compatible.
    for (const Facts& host : summary["hosts"]) order.push_back(host["host"]);
    // The failed cameras first (by name), then the hosts without a readable document, the
    // compatible last.
    EXPECT_EQ(order, (std::vector<std::string>{"<b>lab7</b>", "lab2", "lab3", "lab9", "lab10",
                                               "lab4", "lab5", "lab6", "lab8", "lab1"}));
    // The camera the time limit stopped is named as its trial would be.
    const Facts& stopped = summary["hosts"][4]["cameras"][0];
    // lab10's document has no trial, so the verdict comes from the run.time-limit finding among
    // the document's own findings.
    EXPECT_EQ(stopped["verdict"], "time-limit");
    EXPECT_EQ(stopped["device"], 0);
    // The finding holds only the device number 0; the label is found in the devices entry with
    // that index.
    EXPECT_EQ(stopped["label"], "Stalling Camera");
    EXPECT_EQ(stopped["reason"]["id"], "run.time-limit");
    const Facts& lab3 = summary["hosts"][2];
    // Each of the two documents gives a camera entry of its own, though both name device 0 with
    // the same label. ASSERT ends the test here, before an entry that may not exist is looked up.
    ASSERT_EQ(lab3["cameras"].size(), 2u);
    EXPECT_EQ(lab3["documents"], 2);
    EXPECT_EQ(lab3["cameras"][0]["verdict"], "not-compatible");
    EXPECT_EQ(lab3["cameras"][0]["reason"]["id"], "trial.read-failed");  // not the frames read
    EXPECT_EQ(lab3["cameras"][0]["mode"]["fourcc"], "YUYV");
    // Kind and byId come from the devices entry, not from the trial. The document lists byId as an
    // array; the summary holds one path as a string.
    EXPECT_EQ(lab3["cameras"][0]["kind"], "colour");
    EXPECT_EQ(lab3["cameras"][0]["byId"], "/dev/v4l/by-id/usb-cam-video-index0");
    const Facts& lab1 = summary["hosts"][9];
    EXPECT_EQ(lab1["cameras"][0]["verdict"], "compatible");
    // The trial of lab1 does have a finding, the frames read, but a compatible camera gets no
    // reason.
    EXPECT_TRUE(lab1["cameras"][0]["reason"].is_null());
    const Facts& first = summary["findings"][0];
    EXPECT_EQ(first["id"], "open.no-permission");
    // lab3 counts through other.json, its second document, so the reasons of all its cameras are
    // gathered and not just the first one's.
    EXPECT_EQ(first["hosts"], (Facts{"lab2", "lab3"}));
    EXPECT_EQ(first["sentence"], "the user is not in the group video");
}

TEST(FleetSummary, LeavesOutWhatItCannotTrustAndSaysWhy) {
    const Facts summary = fleetSummary(fleet());
    std::vector<std::string> rejected;
    for (const Facts& entry : summary["rejected"]) {
        rejected.push_back(entry["host"].get<std::string>() + ": " +
                           entry["why"].get<std::string>());
    }
    // Only lab4, lab5 and lab6 are listed. lab8 sent no document that could be rejected, and
    // lab9's has the right tool and format, so it is read despite its odd fields.
    EXPECT_EQ(rejected,
              (std::vector<std::string>{"lab4: damaged: not valid JSON",
                                        "lab5: of another format (2) than this version reads (1)",
                                        "lab6: not a document of webcam-check"}));
    // Rejecting a document does not drop its host, which keeps a row with a reason. Hosts are
    // looked up by name here, so this test does not depend on their order.
    for (const Facts& host : summary["hosts"]) {
        if (host["host"] == "lab8") {
            EXPECT_EQ(host["cameras"][0]["verdict"], "no-document");
            // With no documents, the error text given for the host becomes the reason.
            EXPECT_EQ(host["cameras"][0]["reason"]["sentence"],
                      "unreachable: Failed to connect to the host via ssh");
        }
        // lab5 has a document but no error text of its own, so its row gets a general sentence;
        // the exact cause stands in the rejected list.
        if (host["host"] == "lab5") {
            EXPECT_EQ(host["cameras"][0]["reason"]["sentence"],
                      "none of its documents could be read");
        }
        // Fields of the wrong type read as missing: the trial is not compatible.
        if (host["host"] == "lab9") {
            EXPECT_EQ(host["cameras"][0]["verdict"], "not-compatible");
        }
    }
}

TEST(FleetPage, ShowsTheHostsTextsAsTextAndRunsNothing) {
    const std::string page = fleetPage(fleetSummary(fleet()), "1.0.0");
    // The page's own policy: with default-src 'none' a browser loads and runs nothing that the
    // policy does not name.
    EXPECT_THAT(page, testing::HasSubstr("content=\"default-src 'none';"));
    // Searched without the closing bracket, so a script tag with attributes would be found too.
    EXPECT_THAT(page, testing::Not(testing::HasSubstr("<script")));
    EXPECT_THAT(page, testing::Not(testing::HasSubstr("<b>lab7")));
    // The host's name and, below, the camera's label reach the page by different fields, so each
    // is checked for its escaped form.
    EXPECT_THAT(page, testing::HasSubstr("&lt;b&gt;lab7&lt;/b&gt;"));
    EXPECT_THAT(page, testing::HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_THAT(page,
                testing::HasSubstr("2 hosts (lab2, lab3): the user is not in the group video"));
    EXPECT_THAT(page, testing::HasSubstr("unreachable: Failed to connect to the host via ssh"));
    EXPECT_THAT(page, testing::HasSubstr("lab5: webcam-check.json: of another format (2)"));
    // The first row is the first failure.
    const std::size_t firstRow = page.find("<tr class=");
    // rfind with position 0 matches only at the start, so 0 means the row begins with this text.
    // The row's class is the verdict, and the escaped name is that of lab7, first in the summary.
    EXPECT_EQ(
        page.substr(firstRow).rfind("<tr class=\"not-compatible\"><td class=\"host\">&lt;b&gt;", 0),
        0u)
        << page.substr(firstRow, 80);
    EXPECT_EQ(page.find("://"), std::string::npos);  // nothing fetched
}

}  // namespace
