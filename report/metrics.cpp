// The textfile collector's format: one # HELP and # TYPE line a metric, then its samples.
#include "report/metrics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "diagnosis/trialLength.h"
#include "report/exitStatus.h"

namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

// One line of output. Without labels the metric's name is written bare, with no braces.
struct Sample {
    Labels labels;
    double value = 0;
};

// `name` and `help` are written as they are, unlike label values, so they must hold no line feed
// or backslash. A metric whose samples stay empty is left out of the text altogether.
struct Metric {
    std::string name;
    std::string help;
    std::vector<Sample> samples;
};

// A label's value as the format escapes it: backslash, double quote and line feed.
std::string labelValue(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string number(double value) {
    std::ostringstream text;
    // The format wants a point as the decimal sign and no grouping, whatever global locale the
    // program has set.
    text.imbue(std::locale::classic());
    // The default of 6 digits would turn a start time such as 1767393607 into 1.76739e+09, minutes
    // off. With 15 it keeps its ten whole digits and up to five decimals.
    text.precision(15);
    text << value;
    return text.str();
}

// The labels that name the camera of `trial` in the document's devices: its number, and its
// identity where known.
Labels cameraLabels(const Facts& report, const Facts& trial) {
    const int device = trial.value("device", -1);
    // The number comes first and is present even when nothing else is known, so samples of cameras
    // read together stay distinct.
    Labels labels{{"device", std::to_string(device)}};
    if (!report.contains("devices") || !report["devices"].is_array()) return labels;
    for (const Facts& entry : report["devices"]) {
        // The two defaults differ on purpose: a trial without a number (-1) does not match a
        // device entry without an index (-2).
        if (entry.value("index", -2) != device || !entry.contains("identity")) continue;
        const Facts& identity = entry["identity"];
        for (const char* links : {"byId", "byPath"}) {
            // Each of these holds a list of links; the first one is taken as the label, and an
            // empty list gives no label.
            if (identity.contains(links) && !identity[links].empty()) {
                labels.emplace_back(std::string(links) == "byId" ? "by_id" : "by_path",
                                    identity[links][0].get<std::string>());
            }
        }
        if (identity.contains("usb")) {
            const Facts& usb = identity["usb"];
            for (const auto& [key, label] :
                 std::vector<std::pair<const char*, const char*>>{{"vendorId", "vendor_id"},
                                                                  {"productId", "product_id"},
                                                                  {"serial", "serial"},
                                                                  {"bus", "bus"},
                                                                  {"port", "port"}}) {
                const std::string value = usb.value(key, "");
                // deviceIdentityReport writes all five USB keys once the vendor id is known, so a
                // camera without a serial has an empty one here, and its label is dropped.
                if (!value.empty()) labels.emplace_back(label, value);
            }
        }
        if (identity.contains("devicePath")) {
            labels.emplace_back("device_path", identity["devicePath"].get<std::string>());
        }
    }
    return labels;
}

// The trials of the document: one, several read together, or none.
std::vector<Facts> trialsOf(const Facts& report) {
    // The single trial is wrapped in a list so that metricsText needs one loop for both shapes of
    // the document.
    if (report.contains("trial")) return {report["trial"]};
    if (report.contains("trials")) return report["trials"].get<std::vector<Facts>>();
    return {};
}

// Each finding's identifier in `findings` and `extra` with how often it came.
std::map<std::string, int> countFindings(const Facts& findings) {
    // An ordered map, so the samples come out sorted by identifier and the file's order does not
    // hang on the order of the findings.
    std::map<std::string, int> counts;
    if (!findings.is_array()) return counts;
    // A new identifier starts from zero, so ids a, b, a give a 2 and b 1. Counting also keeps the
    // output to one sample per identifier, as the format does not allow the same name and labels
    // twice.
    for (const Facts& finding : findings) ++counts[finding.value("id", "")];
    return counts;
}

}  // namespace

// Collects the samples of all metrics first and writes the text afterwards, because the format
// wants a metric's lines together while the loop over the trials yields them camera by camera.
std::string metricsText(const Facts& report, int exitStatus, double startedAt, double seconds) {
    Metric status{"webcam_check_exit_status",
                  "The exit status of the last check (" + std::to_string(Compatible) +
                      ": every camera tried delivered " + std::to_string(trialLength) + " frames).",
                  {{{}, static_cast<double>(exitStatus)}}};
    Metric started{"webcam_check_last_run_timestamp_seconds",
                   "When the last check started, in seconds since the epoch.",
                   {{{}, startedAt}}};
    Metric took{"webcam_check_run_duration_seconds",
                "How long the last check took, in seconds.",
                {{{}, seconds}}};
    Metric runFindings{"webcam_check_run_findings",
                       "How often the last check found each thing outside a camera's trial.",
                       {}};
    for (const auto& [id, count] : countFindings(report.value("findings", Facts::array()))) {
        runFindings.samples.push_back({{{"finding", id}}, static_cast<double>(count)});
    }
    Metric compatible{"webcam_check_camera_compatible",
                      "1 when the camera delivered " + std::to_string(trialLength) +
                          " frames through OpenCV, else 0.",
                      {}};
    Metric opened{"webcam_check_camera_opened", "1 when OpenCV opened the camera, else 0.", {}};
    Metric frames{"webcam_check_camera_frames_read", "Frames the trial read of the camera.", {}};
    Metric rate{"webcam_check_camera_frames_per_second",
                "The rate the trial's frames came at, in frames a second.",
                {}};
    Metric findings{"webcam_check_camera_findings",
                    "How often the trial of the camera found each thing, by its identifier.",
                    {}};
    for (const Facts& trial : trialsOf(report)) {
        // The same labels go on each sample of this camera, so that its metrics can be joined with
        // one another.
        const Labels labels = cameraLabels(report, trial);
        compatible.samples.push_back({labels, trial.value("compatible", false) ? 1.0 : 0.0});
        opened.samples.push_back({labels, trial.value("opened", false) ? 1.0 : 0.0});
        frames.samples.push_back({labels, trial.value("framesRead", 0.0)});
        // trialReport leaves `readFps` out when no rate was measured; the sample is then 0 instead
        // of missing.
        rate.samples.push_back({labels, trial.value("readFps", 0.0)});
        for (const auto& [id, count] : countFindings(trial.value("findings", Facts::array()))) {
            // A copy, because adding the finding to `labels` itself would carry it over to the
            // next one.
            Labels withId = labels;
            withId.emplace_back("finding", id);
            findings.samples.push_back({withId, static_cast<double>(count)});
        }
    }
    std::string text;
    for (const Metric* metric : {&status, &started, &took, &runFindings, &compatible, &opened,
                                 &frames, &rate, &findings}) {
        // Without this a document with no trial would still list the cameras' metrics as headings
        // with nothing under them.
        if (metric->samples.empty()) continue;
        text += "# HELP " + metric->name + " " + metric->help + "\n";
        text += "# TYPE " + metric->name + " gauge\n";
        for (const Sample& sample : metric->samples) {
            text += metric->name;
            if (!sample.labels.empty()) {
                text += "{";
                // Joins the labels with commas, none after the last: an opened camera without
                // identity gives webcam_check_camera_opened{device="0"} 1.
                for (std::size_t k = 0; k < sample.labels.size(); ++k) {
                    if (k > 0) text += ",";
                    text +=
                        sample.labels[k].first + "=\"" + labelValue(sample.labels[k].second) + "\"";
                }
                text += "}";
            }
            text += " " + number(sample.value) + "\n";
        }
    }
    return text;
}

FileWritten writeMetricsFile(const std::string& file, const std::string& text) {
    namespace fs = std::filesystem;
    // Starts out as success; the error branch at the end changes the flag, the identifier and the
    // reason together, and the file's name is in the facts either way.
    FileWritten told{true, Finding{"metrics.written"}};
    Finding& result = told.finding;
    result.facts["file"] = file;
    const fs::path target(file);
    // The collector reads only *.prom: the temporary file's name ends otherwise, so that it is
    // never read half written.
    std::random_device random;
    // Placed beside the target, since a rename replaces a file in one step only within a file
    // system. The random number keeps two runs from sharing a name: webcam.prom may become
    // .webcam.prom.4711.tmp.
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + "." +
                                                       std::to_string(random()) + ".tmp");
    std::error_code error;
    {
        // The inner block closes the stream before the rename, as Windows does not by default
        // rename a file that is still open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Pushes the buffered text to the system now, so that a full disk shows in the stream's
        // state at the check below.
        out.flush();
        // A stream can fail with errno at 0, and an error code of 0 would read as success; EIO
        // takes its place. A file that could not be opened ends up here too.
        if (!out) error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    // Runs only after a complete write, so on a failed one the previous metrics file stays as it
    // was.
    if (!error) fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        // Needs an error code of its own: a successful removal would clear `error`, and the reason
        // reported below would be lost.
        fs::remove(temporary, ignored);
        told.written = false;
        result.id = "metrics.not-written";
        result.facts["error"] = error.message();
    }
    return told;
}
