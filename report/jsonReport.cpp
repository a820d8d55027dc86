// Builds the JSON report from the devices and the trial's findings; words come from the
// sentence writer, never the other way round.
#include "report/jsonReport.h"

#include <ctime>
#include <opencv2/core/utility.hpp>
#include <opencv2/videoio/registry.hpp>

#include "capture/cameraPlatform.h"
#include "devices/machineIdentity.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/words/sentences.h"
#include "report/identityReport.h"
#include "report/version.h"

namespace {

// Version of the document's layout; a reader checks it before it reads anything else.
constexpr int reportFormat = 1;

// Starts from an explicit array so that no findings give `[]`; a default Facts would be written as
// null. The order of the findings is kept.
Facts findingsReport(const Findings& findings) {
    Facts entries = Facts::array();
    for (const Finding& finding : findings) entries.push_back(findingReport(finding));
    return entries;
}

Facts offerReport(const FormatOffer& offer) {
    Facts entry = Facts::object();
    entry["fourcc"] = offer.fourcc;
    entry["description"] = offer.description;
    entry["smallest"] = sizeFacts(offer.smallest);
    entry["largest"] = sizeFacts(offer.largest);
    entry["fpsAtLargest"] = offer.fpsAtLargest;
    entry["fpsAtTaken"] = offer.fpsAtTaken;
    return entry;
}

// Every string in `value` made fit for a terminal, as the sentences on standard error are.
void makePrintable(Facts& value) {
    // Replaces the string in place, which is why the function takes a reference and jsonText hands
    // it a copy of the report.
    if (value.is_string()) {
        value = printableText(value.get<std::string>());
    } else if (value.is_structured()) {
        // Walks arrays and objects alike to any depth. For an object the loop yields the values
        // only, so keys stay as they are.
        for (Facts& element : value) makePrintable(element);
    }
}

// The Pythons asked after the trial, one entry each in the order asked: who it is, the cv2 it
// imports (null when none), what it read of the camera, and its findings.
Facts pythonsReport(const Findings& findings) {
    // The findings are one flat list; this groups them by interpreter, with the path as the key.
    // Entries stand in the order in which each path first appears.
    Facts pythons = Facts::array();
    for (const Finding& finding : findings) {
        if (sectionOf(finding.id) != Section::Python || !finding.facts.contains("python")) continue;
        const Facts& python = finding.facts["python"];
        // Looked up afresh for each finding, because push_back may move the array's elements and
        // leave an older pointer dangling.
        Facts* entry = nullptr;
        for (Facts& known : pythons) {
            if (known["path"] == python["path"]) entry = &known;
        }
        if (entry == nullptr) {
            pythons.push_back({{"path", python.value("path", "")},
                               {"how", python.value("how", "")},
                               {"version", python.value("version", "")},
                               {"cv2", nullptr},
                               {"cameras", Facts::array()},
                               {"findings", Facts::array()}});
            entry = &pythons.back();
        }
        // `cv2` stays null until this finding comes, which is how a Python that imports none is
        // told apart. A second one for the same path would replace the first.
        if (finding.id == "python.cv2") {
            (*entry)["cv2"] = {{"version", finding.facts["cv2Version"]},
                               {"file", finding.facts["cv2File"]},
                               {"installed", finding.facts["installed"]},
                               {"backends", finding.facts["backends"]},
                               {"gui", finding.facts["gui"]}};
            // Has to follow the assignment above, which replaces the whole `cv2` object and would
            // drop a package set earlier.
            if (finding.facts.contains("package")) {
                (*entry)["cv2"]["package"] = finding.facts["package"];
            }
        }
        // Appends instead of assigning, so one Python may hold a result for several cameras.
        // `sameAsTool` and `lines` are left out when the finding has no such fact, which differs
        // from a false or an empty value.
        if (finding.id == "python.camera") {
            Facts camera = {{"device", finding.facts["device"]}, {"read", finding.facts["read"]}};
            if (finding.facts.contains("same")) camera["sameAsTool"] = finding.facts["same"];
            if (finding.facts.contains("lines")) camera["lines"] = finding.facts["lines"];
            (*entry)["cameras"].push_back(camera);
        }
        (*entry)["findings"].push_back(findingReport(finding));
    }
    return pythons;
}

// What the timing checks judged the trial's frames by: the page draws these, not figures of
// its own.
Facts timingReport(const TimingFigures& figures) {
    Facts timing = Facts::object();
    timing["driverTimes"] = figures.driverTimes;
    timing["periodMs"] = figures.periodMs;
    timing["medianAgeMs"] = figures.medianAgeMs;
    timing["worstAgeMs"] = figures.worstAgeMs;
    // Set before the loop so that a trial without gaps has an empty array and not a missing key.
    timing["gaps"] = Facts::array();
    for (const FrameGap& gap : figures.gaps) {
        timing["gaps"].push_back({{"frame", gap.frame}, {"ms", gap.ms}, {"lost", gap.lost}});
    }
    return timing;
}

Facts trialReport(int device, const TrialOutcome& outcome) {
    Facts trial = Facts::object();
    trial["device"] = device;
    trial["backend"] = outcome.backend;
    trial["opened"] = outcome.opened;
    trial["framesRead"] = outcome.framesRead;
    trial["compatible"] = outcome.compatible;
    trial["kind"] = kindName(outcome.kind);
    // A rate of zero or less counts as not measured and is left out; metricsText reads the missing
    // key as 0.
    if (outcome.readFps > 0) trial["readFps"] = outcome.readFps;
    // Without a judgement the key is absent, so its presence tells a reader that the figures in it
    // were used.
    if (outcome.timing.judged) trial["timing"] = timingReport(outcome.timing);
    // What was taken has a meaning only for an opened camera; a reader must check `opened`, or the
    // key, first.
    if (outcome.opened) {
        trial["taken"] = {{"fourcc", outcome.taken.fourcc},
                          {"size", sizeFacts(outcome.taken.size)},
                          {"fps", outcome.taken.fps}};
    }
    if (outcome.modeTaken) trial["modeTaken"] = *outcome.modeTaken;
    trial["offers"] = Facts::array();
    for (const FormatOffer& offer : outcome.offers) trial["offers"].push_back(offerReport(offer));
    trial["findings"] = findingsReport(outcome.findings);
    // Works from the same findings as the line above: one about a Python thus stands both in
    // `findings` and under its interpreter in `python`.
    trial["python"] = pythonsReport(outcome.findings);
    return trial;
}

}  // namespace

// The one place where a finding becomes JSON, so all lists of findings in the document share this
// shape. The sentence is derived from the finding here; the facts are copied unchanged, and
// control characters are dealt with later in jsonText.
Facts findingReport(const Finding& finding) {
    Facts entry = Facts::object();
    entry["id"] = finding.id;
    entry["sentence"] = sentenceOf(finding);
    entry["facts"] = finding.facts;
    return entry;
}

Facts longReadReport(const LongReadRecord& record, const Findings& judged, int signal) {
    Facts report = Facts::object();
    report["plannedSeconds"] = record.plannedSeconds;
    report["seconds"] = record.seconds;
    // Zero stands for no signal, so the key appears only when one was given.
    if (signal != 0) report["signal"] = signal;
    report["stallAfterSeconds"] = record.stallAfterSeconds;
    report["eventful"] = eventful(record);
    report["summary"] = longReadSummary(record);
    report["intervals"] = Facts::array();
    // Worked out once for the whole record and then read by the interval's index, so it must hold
    // one entry for each interval, in the same order.
    const std::vector<std::optional<double>> delivering = deliveringRates(record);
    for (std::size_t k = 0; k < record.intervals.size(); ++k) {
        const RateInterval& interval = record.intervals[k];
        Facts entry = Facts::object();
        entry["at"] = interval.atSeconds;
        entry["seconds"] = interval.seconds;
        entry["frames"] = interval.frames;
        // The plain rate over the whole interval: 45 frames in 2 seconds give 22.5. An interval of
        // no length gets 0.0, which avoids a division by zero and a value JSON cannot hold.
        entry["fps"] =
            interval.seconds > 0 ? static_cast<double>(interval.frames) / interval.seconds : 0.0;
        if (delivering[k]) entry["deliveringFps"] = *delivering[k];
        // A negative median means that no age is known, while 0 is a real age and is written.
        if (interval.medianAgeMs >= 0) entry["ageMs"] = interval.medianAgeMs;
        report["intervals"].push_back(entry);
    }
    // `events` are the findings kept in the record itself; `findings` are those the caller passes
    // in as its judgement.
    report["events"] = findingsReport(record.events);
    report["findings"] = findingsReport(judged);
    return report;
}

Facts deviceReport(const DeviceList& devices, const Findings& findings,
                   const std::vector<CameraKind>& kinds) {
    Facts report = Facts::object();
    report["format"] = reportFormat;
    report["tool"] = {{"name", "webcam-check"}, {"version", toolVersion}};
    // Stamps the moment this document is built, so the time is not taken from the trial.
    report["machine"] = machineReport(machineIdentity(), std::time(nullptr));
    report["opencv"] = {{"version", cv::getVersionString()}};
    report["platform"] = platformName();
    report["backend"] =
        cv::videoio_registry::getBackendName(static_cast<cv::VideoCaptureAPIs>(cameraApi()));
    report["devices"] = Facts::array();
    // A device's place in the list is its number: it is written as `index`, used to look up its
    // identity, and matched with a trial's `device` by cameraLabels.
    for (std::size_t index = 0; index < devices.size(); ++index) {
        Facts device = {{"index", index}, {"label", devices[index]}};
        // `kinds` may be shorter than the device list, or empty as by default; devices past its
        // end simply get no kind.
        if (index < kinds.size()) device["kind"] = kindName(kinds[index]);
        const DeviceIdentity identity = deviceIdentity(static_cast<int>(index));
        // Written whether or not the device is known, unlike `identity` below it.
        device["captures"] = identity.captures;
        if (knowsDevice(identity)) device["identity"] = deviceIdentityReport(identity);
        report["devices"].push_back(device);
    }
    report["findings"] = findingsReport(findings);
    return report;
}

Facts freshnessReport(const Freshness& freshness) {
    Facts report = Facts::object();
    report["workMs"] = freshness.workMs;
    report["periodMs"] = freshness.periodMs;
    report["reads"] = Facts::array();
    report["best"] = nullptr;
    // Pairs the findings with the reads by position: the nth "fresh.read" belongs to the nth entry
    // of `freshness.reads`, so both must keep the same order. Other findings in between do not
    // advance it.
    std::size_t read = 0;
    for (const Finding& finding : freshness.findings) {
        // `best` was set to null beforehand, so the key exists even when no remedy is named.
        // Should several such findings come, the last one stands.
        if (finding.id == "fresh.best") {
            report["best"] = {{"backend", finding.facts["backend"]},
                              {"remedy", finding.facts["remedy"]}};
        }
        // The bound keeps the index within `reads` when there are more such findings than reads;
        // the surplus still shows in `findings` at the end.
        if (finding.id != "fresh.read" || read >= freshness.reads.size()) continue;
        // A copy, so the erasures below do not touch the finding, whose full facts are written
        // again under `findings`. Erasing a key that is absent does nothing.
        Facts entry = finding.facts;
        for (const char* known : {"device", "workMs"}) entry.erase(known);
        entry["agesMs"] = Facts::array();
        const AgeFigures figures = ageFigures(freshness.reads[read], freshness.periodMs);
        // A negative median means the ages could not be worked out, and the array stays empty.
        // Otherwise a frame stamped at 1010 ms and handed over at 1050 ms is written as 40.
        if (figures.medianMs >= 0) {
            for (const HandedFrame& frame : freshness.reads[read].frames) {
                entry["agesMs"].push_back(frame.handedMs - frame.timestampMs);
            }
        }
        report["reads"].push_back(entry);
        ++read;
    }
    report["findings"] = Facts::array();
    for (const Finding& finding : freshness.findings) {
        report["findings"].push_back(findingReport(finding));
    }
    return report;
}

// Uses the key `trial`, where addTrialsReport uses `trials`. Call one or the other on a document:
// trialsOf looks at `trial` first and would then ignore the list.
void addTrialReport(Facts& report, int device, const TrialOutcome& outcome) {
    report["trial"] = trialReport(device, outcome);
}

void addTrialsReport(Facts& report, const std::vector<TrialOutcome>& outcomes) {
    report["trials"] = Facts::array();
    for (const TrialOutcome& outcome : outcomes) {
        report["trials"].push_back(trialReport(outcome.device, outcome));
    }
}

std::string jsonText(const Facts& report) {
    // Works on a copy, so the caller's report keeps the original strings.
    Facts printable = report;
    makePrintable(printable);
    // Two spaces of indent, with non-ASCII characters left as UTF-8. The replace handler matters
    // because the default one throws on invalid UTF-8, and it also covers the keys, which
    // makePrintable leaves alone.
    return printable.dump(2, ' ', false, Facts::error_handler_t::replace) + "\n";
}
