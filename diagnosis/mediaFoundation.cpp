// Judges what reading a camera through OpenCV's Media Foundation back end gives, beside what
// the tool proved through DirectShow.
#include "diagnosis/mediaFoundation.h"

#include <opencv2/videoio.hpp>
#include <utility>

#include "diagnosis/programLines.h"

namespace {

// OpenCV 4.6's DirectShow back end reaches the processing amplifier's white balance with
// CAP_PROP_WHITE_BALANCE_BLUE_U, its Media Foundation back end with CAP_PROP_TEMPERATURE
// (cap_dshow.cpp and cap_msmf.cpp, setProperty); every other setting under the same property.
int mediaFoundationProperty(int directShowProperty) {
    // The mapping runs one way: a control already listed under CAP_PROP_TEMPERATURE maps to
    // itself, so mediaFoundationSettings does not report it as renamed.
    return directShowProperty == cv::CAP_PROP_WHITE_BALANCE_BLUE_U ? cv::CAP_PROP_TEMPERATURE
                                                                   : directShowProperty;
}

}  // namespace

// Builds one "msmf.reopened" finding whatever the second read gave, and appends one
// "msmf.reopened-code" finding per language only when that read helped. The verdict always comes
// first in the returned list.
Findings withoutHardwareTransforms(int deviceIndex, const ModeRead& first, const ModeRead& again,
                                   const std::string& trialBackend, double limitSeconds) {
    Finding judged{"msmf.reopened"};
    judged.facts["device"] = deviceIndex;
    judged.facts["variable"] = hardwareTransformsVariable;
    judged.facts["firstSeconds"] = first.openSeconds;
    judged.facts["finished"] = again.finished;
    judged.facts["limitSeconds"] = limitSeconds;
    judged.facts["opened"] = again.opened;
    // These two facts exist only when the second open succeeded, so whoever reads the finding must
    // check "opened" before using them.
    if (again.opened) {
        judged.facts["againSeconds"] = again.openSeconds;
        judged.facts["frames"] = again.frames;
    }
    if (!again.error.empty()) judged.facts["error"] = again.error;
    // Strictly under half the first time: after a first open of 30 s, one of 14 s counts and one
    // of 15 s does not. A fast open that read no frame does not count either.
    const bool helped = again.finished && again.opened && again.frames > 0 &&
                        again.openSeconds < first.openSeconds / 2;
    judged.facts["helped"] = helped;
    judged.facts["trialBackend"] = trialBackend;
    Findings findings{judged};
    if (!helped) return findings;
    const std::string device = std::to_string(deviceIndex);
    const std::string& variable = hardwareTransformsVariable;
    // The variable set in each language before the camera is opened; the environment's way is
    // told in words.
    const std::pair<const char*, std::string> languages[] = {
        {"C++", "_putenv_s(\"" + variable + "\", \"0\"); cv::VideoCapture camera(" + device +
                    ", cv::CAP_MSMF);"},
        {"Python", "import os; os.environ[\"" + variable +
                       "\"] = \"0\"; camera = cv2.VideoCapture(" + device + ", cv2.CAP_MSMF)"},
        {"environment", ""}};
    for (const auto& [language, lines] : languages) {
        Finding code{"msmf.reopened-code"};
        code.facts["language"] = language;
        code.facts["device"] = deviceIndex;
        code.facts["variable"] = variable;
        // The "code" fact is left out, not set empty, for an entry without lines.
        if (!lines.empty()) code.facts["code"] = Facts::array({programLines(language, lines)});
        findings.push_back(std::move(code));
    }
    return findings;
}

// Judges nothing itself: the whole mode goes in through modeFacts, beside the back end that proved
// it.
Finding mediaFoundationModes(int deviceIndex, const CameraMode& mode,
                             const std::string& trialBackend) {
    Finding finding{"msmf.modes"};
    finding.facts["device"] = deviceIndex;
    finding.facts["mode"] = modeFacts(mode);
    finding.facts["trialBackend"] = trialBackend;
    return finding;
}

// Returns its finding even when no control changes property; "otherProperty" is then an empty
// array.
Finding mediaFoundationSettings(int deviceIndex, const std::vector<CameraControl>& controls,
                                const std::string& trialBackend) {
    Finding finding{"msmf.settings"};
    finding.facts["device"] = deviceIndex;
    finding.facts["trialBackend"] = trialBackend;
    Facts otherwise = Facts::array();
    for (const CameraControl& control : controls) {
        // A negative property is no OpenCV property, so the control has nothing to map or name.
        if (control.property < 0) continue;
        const int there = mediaFoundationProperty(control.property);
        // Only differences are listed: a control under CAP_PROP_WHITE_BALANCE_BLUE_U goes on to be
        // recorded with CAP_PROP_TEMPERATURE as its counterpart, while one under
        // CAP_PROP_BRIGHTNESS maps to itself and is skipped.
        if (there == control.property) continue;
        Facts renamed = Facts::object();
        renamed["setting"] = control.name;
        renamed["property"] = propertyName(control.property);
        renamed["mediaFoundation"] = propertyName(there);
        otherwise.push_back(renamed);
    }
    finding.facts["otherProperty"] = otherwise;
    return finding;
}
