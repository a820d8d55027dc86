// Finds the hosts' documents on the control machine and writes what they say together.
#include "app/fleetRun.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "diagnosis/diagnostic.h"
#include "diagnosis/words/sentences.h"
#include "report/exitStatus.h"
#include "report/fleetPage.h"
#include "report/htmlReport.h"
#include "report/jsonReport.h"
#include "report/version.h"

namespace fs = std::filesystem;

namespace {

// A document read whole, or up to one byte past what any document of the tool holds.
std::string fileText(const fs::path& file) {
    constexpr std::streamsize largest = 64 * 1024 * 1024 + 1;
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(largest), '\0');
    in.read(text.data(), largest);
    // A shorter file ends the read early, so the count read sets the size: a 10-byte file leaves
    // 10 bytes of the buffer, and a file that does not open leaves an empty text.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return text;
}

// The error code keeps an entry that cannot be examined from throwing; it counts as no document.
// The extension is compared exactly, so "a.JSON" is passed over.
bool isDocument(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == ".json";
}

// A document beside the hosts' folders is a host of its own, named by the machine it speaks
// of, or by its file when it does not say.
FleetHost documentHost(const fs::path& file) {
    FleetHost host;
    host.documents.push_back({file.filename().string(), fileText(file)});
    // Parsing without exceptions turns broken text into a value that is no object. The checks then
    // run from the outside in, since a const value must not be indexed by a key it lacks.
    const Facts parsed = Facts::parse(host.documents.front().text, nullptr, false);
    if (parsed.is_object() && parsed.contains("machine") && parsed["machine"].is_object() &&
        parsed["machine"].contains("hostName") && parsed["machine"]["hostName"].is_string()) {
        host.name = parsed["machine"]["hostName"].get<std::string>();
    }
    if (host.name.empty()) host.name = file.stem().string();
    return host;
}

// The first line of the note left for a host without a document, cut to a sentence's length.
std::string noteOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (line.size() > 400) line = line.substr(0, 400) + "...";
    return line;
}

// The folder names the host, whatever its documents say. A host without any document is still
// returned, so that runFleet can tell of it.
FleetHost folderHost(const fs::path& folder) {
    FleetHost host;
    host.name = folder.filename().string();
    std::error_code error;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (isDocument(entry)) files.push_back(entry.path());
        if (entry.path().filename() == "no-document.txt") host.note = noteOf(entry.path());
    }
    // A folder that cannot be opened gives an empty loop and leaves the error set, which sets it
    // apart from an empty folder.
    if (error) host.unreadable = true;
    // Directory order is unspecified; sorting keeps the documents in the same order from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        host.documents.push_back({file.filename().string(), fileText(file)});
    }
    return host;
}

}  // namespace

// Looks one level down: each folder becomes a host, each .json file beside them another, and other
// files are skipped. A path that is no directory is read as a document whatever its extension.
std::vector<FleetHost> fleetHosts(const fs::path& path) {
    std::error_code error;
    if (!fs::is_directory(path, error)) return {documentHost(path)};
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path() < b.path();
              });
    std::vector<FleetHost> hosts;
    for (const fs::directory_entry& entry : entries) {
        std::error_code unread;
        if (entry.is_directory(unread)) {
            hosts.push_back(folderHost(entry.path()));
        } else if (isDocument(entry)) {
            hosts.push_back(documentHost(entry.path()));
        }
    }
    return hosts;
}

int runFleet(const Arguments& arguments, std::ostream& out, std::ostream& err) {
    Facts report = deviceReport({}, {});
    std::error_code error;
    if (!fs::exists(arguments.fleet, error)) {
        const std::string why = "'" + arguments.fleet + "' does not exist";
        writeDiagnostic(err, why + " (see webcam-check --help)");
        report["error"] = why;
        if (arguments.json) out << jsonText(report) << std::flush;
        return BadUsage;
    }
    // The loops below index this const summary directly, so it must hold "rejected" and "hosts",
    // and a host with 0 documents needs a first camera with a reason.
    const Facts summary = fleetSummary(fleetHosts(arguments.fleet));
    for (const Facts& rejected : summary["rejected"]) {
        Finding leftOut{"fleet.left-out"};
        leftOut.facts = rejected;
        writeFinding(err, leftOut);
        report["findings"].push_back(findingReport(leftOut));
    }
    for (const Facts& host : summary["hosts"]) {
        if (host["documents"] != 0) continue;
        Finding none{"fleet.no-document"};
        none.facts["host"] = host["host"];
        none.facts["why"] = host["cameras"][0]["reason"]["sentence"];
        writeFinding(err, none);
        report["findings"].push_back(findingReport(none));
    }
    report["fleet"] = summary;
    // Rejected documents and hosts without one are told as findings but leave the status alone;
    // here only a page that could not be written changes it.
    int status = Compatible;
    if (!arguments.report.empty()) {
        const FileWritten written = writeReport(arguments.report, fleetPage(summary, toolVersion));
        writeFinding(err, written.finding);
        report["findings"].push_back(findingReport(written.finding));
        if (!written.written) status = NoSnapshot;
    }
    // Written last, so that the report also holds the finding about the page.
    if (arguments.json) out << jsonText(report) << std::flush;
    return status;
}
