// --fleet on the control machine: the hosts' folders read, the page and the summary written,
// the summary valid against the schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command.h"
#include "app/fleetRun.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole command in-process on a fleet folder laid out under the temporary root, and keeps
// what it wrote to its two streams for the test to read. Each test calls makeRoot before it uses
// root.
class FleetRun : public TemporaryRoot {
protected:
    // Makes the missing parent folders first, since a stream creates only the file. The temporary
    // stream closes at the end of its statement, so the text is on disk before the command reads
    // it.
    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Returns the exit code. Both streams are emptied first, so after a second run in one test
    // they hold that run's text alone.
    int run(const std::vector<std::string>& words) {
        std::vector<std::string> args{"webcam-check"};
        args.insert(args.end(), words.begin(), words.end());
        out.str("");
        err.str("");
        return runCommand(parseArguments(args), out, err,
                          CommandWorld{[] { return DeviceList{}; },
                                       [](int, const TrialOptions&, std::ostream&, std::ostream&) {
                                           // Reading a fleet must not touch this machine's
                                           // cameras: a trial started by mistake fails the test,
                                           // whatever the exit code.
                                           ADD_FAILURE() << "a camera was tried";
                                           return TrialOutcome{};
                                       }});
    }

    std::ostringstream out;
    std::ostringstream err;
};

// Its hostName, kiosk-1, differs from the names of the files and folders it is written to, which
// shows where a host's name was taken from.
const char* const compatibleDocument = R"({"format": 1,
  "tool": {"name": "webcam-check", "version": "1.0.0"},
  "machine": {"hostName": "kiosk-1", "time": "2027-01-02T22:00:00Z", "os": {"name": "Debian GNU/Linux", "version": "12"}, "kernel": "6.1", "architecture": "x86_64"},
  "platform": "linux", "backend": "V4L2",
  "devices": [{"index": 0, "label": "vivid"}], "findings": [],
  "trial": {"device": 0, "backend": "V4L2", "opened": true, "framesRead": 60, "compatible": true, "offers": [], "findings": []}})";

TEST_F(FleetRun, ReadsAFolderPerHostAndDocumentsBesideThem) {
    makeRoot({"fleet/empty-host"});
    write(root / "fleet/lab1/webcam-check.json", compatibleDocument);
    write(root / "fleet/lab2/no-document.txt",
          "the tool could not run: webcam-check: not found\nmore\n");
    write(root / "fleet/kiosk.json", compatibleDocument);
    write(root / "fleet/notes.txt", "not a document");
    const std::vector<FleetHost> hosts = fleetHosts(root / "fleet");
    std::vector<std::string> names;
    for (const FleetHost& host : hosts) names.push_back(host.name);
    // A folder names its host, so lab1 stays lab1 though its document says kiosk-1; the document
    // lying beside the folders goes by its hostName, not by kiosk.json. The text file beside them
    // makes no host, and the names come sorted, which the indexes below rely on.
    EXPECT_EQ(names, (std::vector<std::string>{"empty-host", "kiosk-1", "lab1", "lab2"}));
    // Only the first line of the text becomes the note; "more" is dropped.
    EXPECT_EQ(hosts[3].note, "the tool could not run: webcam-check: not found");
    EXPECT_TRUE(hosts[0].documents.empty());
}

TEST_F(FleetRun, WritesThePageAndOneDocumentValidAgainstTheSchema) {
    makeRoot({});
    write(root / "fleet/lab1/webcam-check.json", compatibleDocument);
    // Cut off after a key, as a half-written document would be. It is told on the error stream and
    // the exit code stays 0.
    write(root / "fleet/lab2/webcam-check.json", "{\"format\": 1, \"tool\"");
    write(root / "fleet/lab3/no-document.txt", "unreachable\n");
    const std::string page = (root / "fleet.html").string();
    EXPECT_EQ(run({"--fleet", (root / "fleet").string(), "--json", "--report", page}), 0);
    EXPECT_NE(err.str().find("webcam-check: left out lab2's document webcam-check.json, damaged: "
                             "not valid JSON\n"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("webcam-check: lab3 gave no document: unreachable\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(page));
    const fs::path file = root / "summary.json";
    std::ofstream(file) << out.str();
    const std::string command =
        std::string("/usr/bin/python3 ") + VALIDATE_JSON + " " + SCHEMA_FILE + " " + file.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << out.str();
    const Facts summary = Facts::parse(out.str());
    // The damaged document's host and the one without a document still count beside lab1.
    EXPECT_EQ(summary["fleet"]["hosts"].size(), 3u);
    EXPECT_EQ(summary["devices"], Facts::array());
}

TEST_F(FleetRun, APathThatIsNotThereIsBadUsageAndAPageThatCannotBeWrittenIsThree) {
    makeRoot({});
    EXPECT_EQ(run({"--fleet", (root / "none").string(), "--json"}), 2);
    EXPECT_EQ(Facts::parse(out.str())["error"],
              "'" + (root / "none").string() + "' does not exist");
    // With a readable fleet in place, only the page can fail: its folder, "no", is never made.
    write(root / "fleet/lab1/webcam-check.json", compatibleDocument);
    EXPECT_EQ(
        run({"--fleet", (root / "fleet").string(), "--report", (root / "no/page.html").string()}),
        3);
}

}  // namespace
