// Runs what the command line asked for and turns the outcome into an exit status.
#include "app/command.h"

#include <optional>
#include <ostream>
#include <sstream>

#include "app/dialogue.h"
#include "app/jsonReport.h"
#include "app/snapshot.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/words/sentences.h"

namespace {

int badUsage(std::ostream& err, const std::string& why) {
    writeDiagnostic(err, why + " (see webcam-check --help)");
    return BadUsage;
}

std::string listRange(const DeviceList& devices) {
    if (devices.empty()) return "no devices were found";
    if (devices.size() == 1) return "the only device is 0";
    return "the devices are 0 to " + std::to_string(devices.size() - 1);
}

}  // namespace

int runCommand(const Arguments& arguments, std::ostream& out, std::ostream& err,
               const std::function<DeviceList()>& discover, const TrialRunner& trial) {
    switch (arguments.command) {
        case Command::BadUsage:
            return badUsage(err, arguments.error);
        case Command::Help:
            out << helpText() << std::flush;
            return 0;
        case Command::Version:
            out << versionText() << std::flush;
            return 0;
        default:
            break;
    }
    if (!arguments.snapshot.empty()) {
        if (const std::optional<std::string> problem = snapshotPathProblem(arguments.snapshot)) {
            return badUsage(err, *problem);
        }
    }

    Findings unlisted;
    const DeviceList devices = discoverDevices(discover, err, &unlisted);
    Facts report = deviceReport(devices, unlisted);
    if (arguments.command == Command::List) {
        if (arguments.json) {
            out << jsonText(report) << std::flush;
        } else {
            writeDeviceLines(out, devices);
        }
        return 0;
    }

    if (arguments.device >= static_cast<long long>(devices.size())) {
        return badUsage(
            err, "device " + arguments.deviceText + " is not in the list: " + listRange(devices));
    }
    // With --json, standard output holds the document alone.
    std::ostringstream unused;
    std::ostream& dialogue = arguments.json ? unused : out;
    TrialOutcome outcome =
        trial(arguments.device,
              TrialOptions{arguments.preview ? Preview::Window : Preview::Declined, false},
              dialogue, err);
    int status = outcome.compatible ? Compatible : NotCompatible;
    if (!arguments.snapshot.empty()) {
        Finding snapshot = writeSnapshot(arguments.snapshot, outcome.lastFrame);
        writeFinding(err, snapshot);
        if (snapshot.id != "snapshot.written" && status == Compatible) status = NoSnapshot;
        outcome.findings.push_back(std::move(snapshot));
    }
    if (arguments.json) {
        addTrialReport(report, arguments.device, outcome);
        out << jsonText(report) << std::flush;
    }
    return status;
}
