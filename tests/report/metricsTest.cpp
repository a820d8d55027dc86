// The metrics against the rules of the text format the node exporter's textfile collector
// reads: names, labels and their escaping, one HELP and TYPE a metric before its samples.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report/metrics.h"

namespace {

// Feeds small JSON reports to metricsText and checks the returned text with a strict reader of its
// own. parse walks the text line by line, hands each label set to readLabels and gathers broken
// rules in problems instead of stopping at the first. Samples that could be read are kept by
// metric name in the order written, so the tests can index them by camera. The main test expects
// problems to be empty before it compares labels and values.
struct Parsed {
    std::vector<std::string> problems;
    // Each sample's name with its labels as written, and its value.
    std::map<std::string, std::vector<std::pair<std::map<std::string, std::string>, double>>>
        samples;
};

// Reads a label set after the name, unescaping its values; false on any fault.
bool readLabels(const std::string& text, std::size_t& at,
                std::map<std::string, std::string>* labels) {
    static const std::regex labelName("[a-zA-Z_][a-zA-Z0-9_]*");
    // On entry at has to stand on the opening brace; on true it ends one past the closing brace,
    // where parse expects the space before the value. On false at and labels are left half way, so
    // parse drops the sample.
    ++at;  // '{'
    while (at < text.size() && text[at] != '}') {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos) return false;
        const std::string name = text.substr(at, equals - at);
        // Names starting with two underscores match the pattern but are reserved by Prometheus for
        // internal use, so they are refused separately.
        if (!std::regex_match(name, labelName) || name.rfind("__", 0) == 0) return false;
        at = equals + 1;
        if (at >= text.size() || text[at] != '"') return false;
        std::string value;
        // Only an unescaped quote ends the value: the body takes a backslash and the character
        // after it as a pair, so an escaped quote never reaches the loop's test.
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\n') return false;
            if (text[at] != '\\') {
                value += text[at];
                continue;
            }
            // Three escapes are known: line feed, backslash and quote. Another, such as \t, is a
            // fault and not a letter passed through.
            if (++at >= text.size()) return false;
            if (text[at] == 'n') {
                value += '\n';
            } else if (text[at] == '\\' || text[at] == '"') {
                value += text[at];
            } else {
                return false;
            }
        }
        // The loop also ends when the text runs out, which means the value was never closed.
        if (at >= text.size()) return false;
        ++at;  // closing quote
        // Without this check the map would quietly keep the later of two values for the same name.
        if (labels->count(name) != 0) return false;
        (*labels)[name] = value;
        if (at < text.size() && text[at] == ',') ++at;
    }
    if (at >= text.size()) return false;
    ++at;  // '}'
    return true;
}

Parsed parse(const std::string& text) {
    static const std::regex metricName("[a-zA-Z_:][a-zA-Z0-9_:]*");
    Parsed parsed;
    // getline returns an unended last line like the others, so the missing line feed can only be
    // noticed here.
    if (text.empty() || text.back() != '\n') parsed.problems.push_back("no line end at the end");
    std::istringstream lines(text);
    std::string line;
    // helped and typed hold the names met so far, so a HELP or TYPE below its samples counts as
    // missing for them. finished holds the metrics whose block of samples has been left.
    std::set<std::string> helped, typed, finished;
    std::string current;
    while (std::getline(lines, line)) {
        std::smatch match;
        // A HELP without text does not match and falls through to the branch for other comments,
        // as does a TYPE outside the three listed below, such as histogram.
        if (std::regex_match(line, match, std::regex("# HELP ([^ ]+) (.+)"))) {
            if (!helped.insert(match[1]).second) parsed.problems.push_back("HELP twice: " + line);
            continue;
        }
        if (std::regex_match(line, match, std::regex("# TYPE ([^ ]+) (counter|gauge|untyped)"))) {
            if (!typed.insert(match[1]).second) parsed.problems.push_back("TYPE twice: " + line);
            if (parsed.samples.count(match[1]) != 0)
                parsed.problems.push_back("TYPE late: " + line);
            continue;
        }
        if (line.rfind("#", 0) == 0) {
            parsed.problems.push_back("a comment of another kind: " + line);
            continue;
        }
        // The name ends at the brace or, without labels, at the space. With neither, end is npos,
        // the name is the whole line and the sample is reported below as having no value.
        const std::size_t end = line.find_first_of("{ ");
        const std::string name = line.substr(0, end);
        if (!std::regex_match(name, metricName)) parsed.problems.push_back("bad name: " + line);
        if (name.rfind("webcam_check_", 0) != 0) parsed.problems.push_back("not ours: " + line);
        if (typed.count(name) == 0 || helped.count(name) == 0)
            parsed.problems.push_back("no HELP or TYPE before: " + line);
        // A metric's samples have to stand together. For samples of A, B, A, the step to B puts A
        // in finished, and the third line is then reported.
        if (name != current) {
            if (finished.count(name) != 0) parsed.problems.push_back("apart from its own: " + line);
            if (!current.empty()) finished.insert(current);
            current = name;
        }
        std::size_t at = end;
        std::map<std::string, std::string> labels;
        if (at < line.size() && line[at] == '{' && !readLabels(line, at, &labels)) {
            parsed.problems.push_back("bad labels: " + line);
            continue;
        }
        if (at >= line.size() || line[at] != ' ') {
            parsed.problems.push_back("no value: " + line);
            continue;
        }
        // The format allows a timestamp after the value, but the textfile collector does not
        // accept one, so a second word is a problem here.
        std::istringstream valueText(line.substr(at + 1));
        double value = 0;
        valueText >> value;
        std::string rest;
        valueText >> rest;
        if (!rest.empty()) parsed.problems.push_back("more than a value: " + line);
        parsed.samples[name].push_back({labels, value});
    }
    return parsed;
}

// A document as --json writes it: a USB webcam whose serial number is hostile, a second camera
// that failed, and a finding outside the trials.
Facts documentOfTwoCameras() {
    // The raw string leaves the serial's escapes to the JSON parser, which yields a quote, a
    // backslash and a real line feed: the three characters a label value must escape.
    return Facts::parse(R"({
      "format": 1, "tool": {"name": "webcam-check", "version": "1.0.0"},
      "devices": [
        {"index": 0, "label": "vcam UVC Camera: vcam", "identity": {
          "byId": ["/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0"],
          "byPath": ["/dev/v4l/by-path/platform-dummy_hcd.0-usb-0:1:1.0-video-index0"],
          "usb": {"vendorId": "1d6b", "productId": "0104", "serial": "a\"b\\c\nd", "bus": "1", "port": "1-1"}}},
        {"index": 2, "label": "vivid"}
      ],
      "findings": [{"id": "devices.named", "sentence": "x", "facts": {}}],
      "trials": [
        {"device": 0, "backend": "V4L2", "opened": true, "framesRead": 60, "compatible": true,
         "readFps": 29.5, "offers": [], "findings": [
           {"id": "trial.frames-read", "sentence": "s", "facts": {}},
           {"id": "picture.still", "sentence": "s", "facts": {}}]},
        {"device": 2, "backend": "V4L2", "opened": true, "framesRead": 12, "compatible": false,
         "offers": [], "findings": [
           {"id": "trial.read-failed", "sentence": "s", "facts": {}},
           {"id": "timing.gaps", "sentence": "s", "facts": {}},
           {"id": "timing.gaps", "sentence": "s", "facts": {}}]}
      ]})");
}

TEST(Metrics, FollowTheTextFormatsRulesAndNameEachCameraByItsIdentity) {
    const std::string text = metricsText(documentOfTwoCameras(), 1, 1798926000, 12.25);
    const Parsed parsed = parse(text);
    EXPECT_EQ(parsed.problems, std::vector<std::string>{}) << text;
    const auto& compatible = parsed.samples.at("webcam_check_camera_compatible");
    // Stops the test here on another count, so that the indexing below stays in range.
    ASSERT_EQ(compatible.size(), 2u);
    const std::map<std::string, std::string> usbCamera{
        {"device", "0"},
        {"by_id", "/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0"},
        {"by_path", "/dev/v4l/by-path/platform-dummy_hcd.0-usb-0:1:1.0-video-index0"},
        {"vendor_id", "1d6b"},
        {"product_id", "0104"},
        {"serial", "a\"b\\c\nd"},
        {"bus", "1"},
        {"port", "1-1"}};
    // The whole map is compared, so an extra label fails as well as a missing one. The serial was
    // escaped by metricsText and unescaped by readLabels, and must come out unchanged.
    EXPECT_EQ(compatible[0].first, usbCamera);
    EXPECT_EQ(compatible[0].second, 1);
    // Without an identity in the document the camera carries its device number and no empty
    // labels.
    EXPECT_EQ(compatible[1].first, (std::map<std::string, std::string>{{"device", "2"}}));
    EXPECT_EQ(compatible[1].second, 0);
    EXPECT_EQ(parsed.samples.at("webcam_check_camera_frames_read")[1].second, 12);
    EXPECT_EQ(parsed.samples.at("webcam_check_camera_frames_per_second")[0].second, 29.5);
    EXPECT_EQ(parsed.samples.at("webcam_check_exit_status")[0].second, 1);
    EXPECT_EQ(parsed.samples.at("webcam_check_last_run_timestamp_seconds")[0].second, 1798926000);
    EXPECT_EQ(parsed.samples.at("webcam_check_run_duration_seconds")[0].second, 12.25);
    // A count a finding and camera: the gaps twice on camera 2.
    int gaps = -1;
    // Starting from -1 tells a sample that is absent from one that counts 0.
    for (const auto& [labels, value] : parsed.samples.at("webcam_check_camera_findings")) {
        if (labels.at("device") == "2" && labels.at("finding") == "timing.gaps")
            gaps = static_cast<int>(value);
    }
    EXPECT_EQ(gaps, 2);
    EXPECT_EQ(parsed.samples.at("webcam_check_run_findings")[0].first.at("finding"),
              "devices.named");
    // No free text in a label: no sentence, no device name.
    EXPECT_EQ(text.find("vcam UVC Camera: vcam"), std::string::npos);
}

TEST(Metrics, OfARunWithoutATrialHoldTheRunsOnly) {
    const Facts listing = Facts::parse(
        R"({"format": 1, "tool": {"name": "webcam-check", "version": "1"}, "devices": [], "findings": []})");
    // The document has no trials at all, yet the text must still obey each rule parse checks.
    const Parsed parsed = parse(metricsText(listing, 6, 10, 60));
    EXPECT_EQ(parsed.problems, std::vector<std::string>{});
    EXPECT_EQ(parsed.samples.count("webcam_check_camera_compatible"), 0u);
    EXPECT_EQ(parsed.samples.at("webcam_check_exit_status")[0].second, 6);
}

}  // namespace
