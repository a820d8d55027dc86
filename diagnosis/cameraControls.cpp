// Judges a camera's settings: which a program reaches through OpenCV, and what proving one showed.
#include "diagnosis/cameraControls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "diagnosis/programLines.h"

namespace {

// The smallest move of a figure that counts as the picture moving, by figure (of 255, or in
// degrees for hue): well above a sensor's frame-to-frame noise.
double smallestMove(const std::string& figure) {
    static const std::map<std::string, double> moves = {
        {"brightness", 3}, {"spread", 2}, {"saturation", 3}, {"hue", 4}};
    const auto found = moves.find(figure);
    // A figure missing from the table gets 0, so in judgeProof a change of any size, even none,
    // counts as moved and the verdict stays "taken".
    return found != moves.end() ? found->second : 0;
}

// A summary names this many settings, and counts the rest.
constexpr std::size_t namedSettings = 6;

}  // namespace

// Looks the number up in a table built once. A property without an entry comes back as its decimal
// number, so the result is never empty: CAP_PROP_GAIN gives "GAIN", while -1 gives "-1".
std::string propertyName(int property) {
    static const std::map<int, const char*> names = {
        {cv::CAP_PROP_FOURCC, "FOURCC"},
        {cv::CAP_PROP_FRAME_WIDTH, "FRAME_WIDTH"},
        {cv::CAP_PROP_FRAME_HEIGHT, "FRAME_HEIGHT"},
        {cv::CAP_PROP_FPS, "FPS"},
        {cv::CAP_PROP_BRIGHTNESS, "BRIGHTNESS"},
        {cv::CAP_PROP_CONTRAST, "CONTRAST"},
        {cv::CAP_PROP_SATURATION, "SATURATION"},
        {cv::CAP_PROP_HUE, "HUE"},
        {cv::CAP_PROP_GAIN, "GAIN"},
        {cv::CAP_PROP_EXPOSURE, "EXPOSURE"},
        {cv::CAP_PROP_MONOCHROME, "MONOCHROME"},
        {cv::CAP_PROP_SHARPNESS, "SHARPNESS"},
        {cv::CAP_PROP_AUTO_EXPOSURE, "AUTO_EXPOSURE"},
        {cv::CAP_PROP_GAMMA, "GAMMA"},
        {cv::CAP_PROP_TEMPERATURE, "TEMPERATURE"},
        {cv::CAP_PROP_WHITE_BALANCE_BLUE_U, "WHITE_BALANCE_BLUE_U"},
        {cv::CAP_PROP_WHITE_BALANCE_RED_V, "WHITE_BALANCE_RED_V"},
        {cv::CAP_PROP_ZOOM, "ZOOM"},
        {cv::CAP_PROP_FOCUS, "FOCUS"},
        {cv::CAP_PROP_ISO_SPEED, "ISO_SPEED"},
        {cv::CAP_PROP_BACKLIGHT, "BACKLIGHT"},
        {cv::CAP_PROP_PAN, "PAN"},
        {cv::CAP_PROP_TILT, "TILT"},
        {cv::CAP_PROP_ROLL, "ROLL"},
        {cv::CAP_PROP_IRIS, "IRIS"},
        {cv::CAP_PROP_AUTOFOCUS, "AUTOFOCUS"},
        {cv::CAP_PROP_AUTO_WB, "AUTO_WB"},
        {cv::CAP_PROP_WB_TEMPERATURE, "WB_TEMPERATURE"}};
    const auto found = names.find(property);
    return found != names.end() ? found->second : std::to_string(property);
}

// Decides from the driver's description alone, without touching the camera. The inactive flag is
// not looked at here: a setting held by its automatic can still pass, and ownedByItsAutomatic
// tells that case apart.
bool provable(const CameraControl& control) {
    const bool settable = control.type == "integer" || control.type == "boolean" ||
                          control.type == "menu" || control.type == "integer-menu";
    // A range with one value leaves nothing else to set, so the maximum must lie strictly above
    // the minimum. This holds for switches and menus too.
    return control.property >= 0 && !control.readOnly && !control.movesParts && settable &&
           control.maximum > control.minimum;
}

// Both flags are needed. A setting that is inactive but does not change by itself is not counted
// as owned, and judgeProof then judges it by how the write went.
bool ownedByItsAutomatic(const CameraControl& control) {
    return control.inactive && control.changesByItself;
}

// Picks by kind: the other end for a switch, the first different entry for a menu, and otherwise a
// move of about a quarter of the range, laid on the driver's step grid. For 0 to 255 with step 1,
// 128 gives 65 and 0 gives 63.
long long proofValue(const CameraControl& control, long long now) {
    // A switch goes to its other end; a broken driver's may not run from 0 to 1.
    if (control.type == "boolean")
        return now == control.minimum ? control.maximum : control.minimum;
    if (!control.menu.empty()) {
        // Menu values can have gaps, so the value is taken from the entries themselves and not
        // computed from minimum, maximum and step.
        for (const MenuEntry& entry : control.menu) {
            if (entry.value != now) return entry.value;
        }
        // The one entry offered is the current one, so the value stays as it is.
        return now;
    }
    // In long double, where a driver's widest range (all of 64 bits) cannot overflow.
    using Wide = long double;
    const Wide low = static_cast<Wide>(control.minimum);
    const Wide high = static_cast<Wide>(control.maximum);
    // A driver may report a current value outside its own range; clamping it first keeps the
    // distances below meaningful.
    const Wide here = std::clamp(static_cast<Wide>(now), low, high);
    // A step of 0 or less would break the division further down, so it counts as 1.
    const Wide step = std::max<Wide>(1, static_cast<Wide>(control.step));
    // At least one step, or a short range would not move at all: for 0 to 3 with step 1 a quarter
    // rounds down to 0, and the step makes it 1.
    const Wide quarter = std::max(step, std::floor((high - low) / 4));
    // Towards the middle of the range, where the picture has room to move either way: a
    // saturated picture cannot show more saturation.
    const bool upperHalf = here - low >= (high - low) / 2;
    // Goes down from the upper half when there is room, and also when going up would pass the
    // maximum; otherwise goes up.
    Wide target = (upperHalf && here - quarter >= low) || here + quarter > high ? here - quarter
                                                                                : here + quarter;
    // Steps are counted from the minimum, not from 0, and rounded down. For 0 to 100 with step 10
    // and 50 now, the quarter is 25, the target 25, and the grid makes it 20.
    target = std::clamp(low + std::floor((target - low) / step) * step, low, high);
    if (target == here) target = here + step <= high ? here + step : std::max(low, here - step);
    return static_cast<long long>(target);
}

// Records the raw steps of the proof first, then settles on one verdict. The branches run from the
// strongest explanation to the weakest, so their order matters: a later one may assume the earlier
// ones did not hold.
Finding judgeProof(const CameraControl& control, const ControlProof& proof) {
    Finding judged{"controls.proof"};
    Facts& f = judged.facts;
    f["control"] = control.name;
    f["property"] = propertyName(proof.property);
    f["original"] = proof.original;
    f["asked"] = proof.asked;
    f["setAccepted"] = proof.setAccepted;
    f["readBack"] = proof.readBack;
    if (!control.needs.empty()) f["needs"] = control.needs;
    if (proof.error != 0) f["errno"] = proof.error;
    std::string verdict;
    std::vector<double> seen = proof.readings;
    // The value read right after the set joins the later readings. It also keeps the list from
    // being empty, which the two iterators dereferenced below depend on.
    seen.push_back(proof.readBack);
    const auto [lowest, highest] = std::minmax_element(seen.begin(), seen.end());
    // Needs at least one later reading, and a spread of one step or more. With step 5, values of
    // 120 and 124 count as still; 120 and 125 count as moving.
    const bool moving = !proof.readings.empty() &&
                        *highest - *lowest >= static_cast<double>(std::max(1LL, control.step));
    // Comes first because such a setting is watched and not written: setAccepted says nothing
    // about it, and the next branch would call it refused.
    if (ownedByItsAutomatic(control)) {
        verdict = "owned";
        f["lowest"] = *lowest;
        f["highest"] = *highest;
    } else if (!proof.setAccepted) {
        verdict = "refused";
    } else if (moving) {
        verdict = "moves";
        f["lowest"] = *lowest;
        f["highest"] = *highest;
    } else if (proof.readBack == -1 && proof.asked != -1) {
        verdict = "unread";
    } else if (std::llround(proof.readBack) != proof.asked) {
        verdict = "clamped";
    } else {
        verdict = "taken";
    }
    // Only a value read back as asked is checked against the picture, and only when both figures
    // were measured. Without them "taken" rests on the read-back alone.
    if (verdict == "taken" && !control.figure.empty() && proof.figureBefore && proof.figureAfter) {
        f["figure"] = control.figure;
        f["before"] = *proof.figureBefore;
        f["after"] = *proof.figureAfter;
        double change = std::abs(*proof.figureAfter - *proof.figureBefore);
        // Takes the shorter way round the circle: from 350 to 10 degrees the plain difference is
        // 340, the real move 20.
        if (control.figure == "hue") change = std::min(change, 360 - change);  // an angle
        const bool moved = change >= smallestMove(control.figure);
        if (!moved) verdict = "no-effect";
    }
    // Written on every path. answerExposure reads this fact back by name, so a renamed key or
    // verdict has to change there as well.
    f["verdict"] = verdict;
    f["restored"] = proof.restored;
    f["restoredValue"] = proof.restoredValue;
    return judged;
}

Finding summariseControls(int deviceIndex, const std::vector<CameraControl>& controls) {
    Finding summary{"controls.summary"};
    Facts reached = Facts::array();
    int others = 0;
    for (const CameraControl& control : controls) {
        // Read-only settings and those of type "other" enter neither count.
        if (control.readOnly || control.type == "other") continue;
        if (control.property >= 0) {
            reached.push_back(control.name);
        } else {
            ++others;
        }
    }
    summary.facts["device"] = deviceIndex;
    summary.facts["reached"] = reached;
    summary.facts["named"] = std::min(reached.size(), namedSettings);
    summary.facts["others"] = others;
    summary.facts["tool"] = "";
    for (const CameraControl& control : controls) {
        if (!control.outside.empty()) {
            // Keeps the first word of the first instruction found, taken as the tool's name.
            // Without a space, find gives npos and substr keeps the whole text.
            summary.facts["tool"] = control.outside.substr(0, control.outside.find(' '));
            break;
        }
    }
    return summary;
}

std::optional<double> pictureFigure(const cv::Mat& frame, const std::string& figure) {
    if (frame.empty() || (frame.channels() != 3 && frame.channels() != 1) ||
        frame.depth() != CV_8U) {
        return std::nullopt;
    }
    cv::Mat grey = frame;
    // The grey result has another type than the frame, so cvtColor allocates a new buffer for it;
    // the caller's pixels, which grey shared until now, stay untouched.
    if (frame.channels() == 3) cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    if (figure == "brightness" || figure == "spread") {
        cv::Scalar mean;
        cv::Scalar deviation;
        cv::meanStdDev(grey, mean, deviation);
        return figure == "brightness" ? mean[0] : deviation[0];
    }
    // A single-channel picture has no colour to measure, and an unknown figure name ends here too.
    if ((figure != "saturation" && figure != "hue") || frame.channels() != 3) return std::nullopt;
    cv::Mat hsv;
    cv::cvtColor(frame, hsv, cv::COLOR_BGR2HSV_FULL);  // hue 0 to 255 for the whole circle
    if (figure == "saturation") return cv::mean(hsv)[1];
    // Only pixels with colour have a hue worth the name.
    constexpr int coloured = 40;
    // Hues are averaged as unit vectors, because a plain mean fails where the circle closes: 350
    // and 10 degrees would average to 180, while their vectors add up to point at 0.
    double x = 0;
    double y = 0;
    for (int row = 0; row < hsv.rows; ++row) {
        const cv::Vec3b* pixel = hsv.ptr<cv::Vec3b>(row);
        for (int column = 0; column < hsv.cols; ++column) {
            if (pixel[column][1] < coloured) continue;
            // 256 steps make the whole circle, so a hue byte of 64 is a quarter turn, 90 degrees.
            const double angle = pixel[column][0] * 2 * CV_PI / 256;
            x += std::cos(angle);
            y += std::sin(angle);
        }
    }
    // Both sums stay 0 when no pixel had enough colour, and then there is no direction to report.
    if (x == 0 && y == 0) return std::nullopt;
    const double degrees = std::atan2(y, x) * 180 / CV_PI;
    // atan2 answers from -180 to 180; negative angles move up a turn, so -10 becomes 350.
    return degrees < 0 ? degrees + 360 : degrees;
}

Findings answerExposure(int deviceIndex, const CameraControl& automatic, const CameraControl& time,
                        const ControlProof& whileAutomatic, const ControlProof& manual,
                        const std::optional<ControlProof>& timed) {
    Finding answer{"controls.exposure"};
    Facts& f = answer.facts;
    f["device"] = deviceIndex;
    f["manualValue"] = manual.asked;
    f["manualTaken"] = manual.setAccepted && std::llround(manual.readBack) == manual.asked;
    // The value read before the switch to manual, which is also the one that switches back.
    f["automaticValue"] = manual.original;
    f["automaticName"] = "";
    bool zeroOffered = false;
    for (const MenuEntry& entry : automatic.menu) {
        if (entry.value == manual.original) f["automaticName"] = entry.name;
        zeroOffered = zeroOffered || entry.value == 0;
    }
    f["zeroOffered"] = zeroOffered;
    f["unit"] = time.unit;
    // judgeProof is reused for its verdict and figures; the finding it makes is not passed on
    // itself.
    const Facts beforeManual = judgeProof(time, whileAutomatic).facts;
    f["whileAutomatic"] = beforeManual["verdict"];
    if (whileAutomatic.error != 0) f["errnoWhileAutomatic"] = whileAutomatic.error;
    if (timed) {
        const Facts manualTime = judgeProof(time, *timed).facts;
        f["timeAsked"] = timed->asked;
        f["timeVerdict"] = manualTime["verdict"];
        // These keys exist only when judgeProof compared the picture, so a refused or clamped time
        // leaves them out.
        if (manualTime.contains("before")) {
            f["before"] = manualTime["before"];
            f["after"] = manualTime["after"];
        }
    }
    // A time that was never tried while manual does not count against the restoring.
    f["restored"] = manual.restored && whileAutomatic.restored && (!timed || timed->restored);
    // This copies the answer, so a fact set through f after this line would not reach the caller.
    Findings answers{answer};
    // Without a timed proof the verdict defaults to empty and the function returns here, which is
    // why timed can be dereferenced below. A time with "no-effect" gets no code lines either.
    if (!f["manualTaken"].get<bool>() || f.value("timeVerdict", "") != "taken") return answers;
    const std::string device = std::to_string(deviceIndex);
    const std::string manualValue = std::to_string(manual.asked);
    const std::string timeValue = std::to_string(timed->asked);
    // The lines set manual mode before the time, the order in which the proofs showed the time to
    // be taken.
    const std::string cpp = "cv::VideoCapture camera(" + device +
                            ", cv::CAP_V4L2); camera.set(cv::CAP_PROP_AUTO_EXPOSURE, " +
                            manualValue + "); camera.set(cv::CAP_PROP_EXPOSURE, " + timeValue +
                            ");";
    const std::string python = "camera = cv2.VideoCapture(" + device +
                               ", cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_AUTO_EXPOSURE, " +
                               manualValue + "); camera.set(cv2.CAP_PROP_EXPOSURE, " + timeValue +
                               ")";
    // Each finding's language as its fact has long named it, the lines' as the others do.
    const struct {
        const char* named;
        const char* language;
        const std::string& lines;
    } languages[] = {{"c++", "C++", cpp}, {"python", "Python", python}};
    for (const auto& language : languages) {
        Finding code{"controls.exposure-code"};
        code.facts["device"] = deviceIndex;
        code.facts["language"] = language.named;
        code.facts["manualValue"] = manual.asked;
        code.facts["timeValue"] = timed->asked;
        code.facts["automaticValue"] = manual.original;
        code.facts["code"] = Facts::array({programLines(language.language, language.lines)});
        answers.push_back(std::move(code));
    }
    return answers;
}

// Matches on the property alone: an exposure setting that is read-only or inactive still counts as
// present. An empty list gives the finding.
std::optional<Finding> noExposure(int deviceIndex, const std::string& backend,
                                  const std::vector<CameraControl>& controls) {
    for (const CameraControl& control : controls) {
        if (control.property == cv::CAP_PROP_EXPOSURE) return std::nullopt;
    }
    Finding none{"controls.no-exposure"};
    none.facts["device"] = deviceIndex;
    none.facts["backend"] = backend;
    return none;
}
