// A camera's settings as a program sees them through OpenCV, and what proving one showed.
#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

namespace cv {
class Mat;
}

// One entry of a menu setting, by its value.
struct MenuEntry {
    long long value = 0;
    std::string name;
};

// One setting of a camera, as its driver describes it, in the values the tool's back end takes.
struct CameraControl {
    unsigned long id = 0;  // the driver's own number for it
    std::string name;      // as the driver names it: "brightness", "auto_exposure"
    std::string type;      // "integer", "boolean", "menu", "integer-menu", "button", "other"
    long long minimum = 0;
    long long maximum = 0;
    long long step = 1;
    long long defaultValue = 0;
    std::optional<long long> value;  // now; none when it cannot be read
    std::vector<MenuEntry> menu;     // the entries a menu offers
    std::string unit;                // "100 µs", "K"; empty when the driver defines none
    bool readOnly = false;
    bool inactive = false;         // the driver ignores a write now (another setting owns it)
    bool changesByItself = false;  // the driver says its value moves (an automatic owner)
    int property = -1;             // the OpenCV property that reaches it; -1 when none does
    std::string outside;           // how to set it without OpenCV, where none reaches it
    std::string needs;             // what must hold first: "CAP_PROP_AUTO_EXPOSURE 1 (manual)"
    bool movesParts = false;       // pan, tilt, zoom, focus, iris, roll: not tried
    std::string figure;            // what of the picture it moves: "brightness", "spread",
                                   // "saturation", "hue"; empty when none the tool measures
};

// What proving one setting through OpenCV saw, step by step.
struct ControlProof {
    int property = -1;
    long long original = 0;              // get() before
    long long asked = 0;                 // the value set()
    bool setAccepted = false;            // set()'s answer
    double readBack = -1;                // get() right after
    std::vector<double> readings;        // get() after each frame read past those queued
    std::optional<double> figureBefore;  // the picture's figure before and after, where the
    std::optional<double> figureAfter;   // setting moves one and frames came
    cv::Mat pictureBefore;               // the frames those figures came from; empty when
    cv::Mat pictureAfter;                // none did
    int error = 0;          // the driver's errno for a refused write, where it told one
    bool restored = false;  // the original value read back once put back
    double restoredValue = -1;
};

// "BRIGHTNESS", "FRAME_WIDTH": a property's name without its "CAP_PROP_" prefix; its number
// for one without a name here.
std::string propertyName(int property);

// What the proof showed ("controls.proof"): taken (read back as set and, for a setting that
// moves the picture, the picture moved), clamped (read back as another value), refused,
// moving by itself, or not read back; and whether it was put back.
Finding judgeProof(const CameraControl& control, const ControlProof& proof);

// The value a proof sets: another valid value, far enough from `now` to show in the picture.
long long proofValue(const CameraControl& control, long long now);

// Whether a program can write `control` through OpenCV and the tool proves it: a setting that
// only changes how the picture is made.
bool provable(const CameraControl& control);

// Whether an automatic setting holds `control` now: it reads the owner's value, and a write
// would change only the value kept for later. Such a setting is watched, not written.
bool ownedByItsAutomatic(const CameraControl& control);

// The line of a default run ("controls.summary"): how many settings a program reaches through
// OpenCV, the notable ones, how many only other tools reach.
Finding summariseControls(int deviceIndex, const std::vector<CameraControl>& controls);

// The settings of camera `deviceIndex`, asked of the platform's driver without reading a
// frame; none when the camera cannot be asked.
std::optional<std::vector<CameraControl>> cameraControls(int deviceIndex);

// The figure of `frame` a setting moves: "brightness" the mean of its grey (0 to 255), "spread"
// the deviation of its grey, "saturation" the mean strength of its colour (0 to 255), "hue" the
// mean angle of its coloured pixels (degrees); none for another figure or a picture without it.
std::optional<double> pictureFigure(const cv::Mat& frame, const std::string& figure);

// The answer to automatic exposure on this camera ("controls.exposure"): how a program switches
// it to manual and sets the time through the back end, and back, as the proofs showed it:
// `whileAutomatic` the time tried while automatic, `manual` the switch, `timed` the time tried
// while manual (none when the switch was refused).
// With it, once manual and the time were both taken, the lines of code that do it
// ("controls.exposure-code", in C++ and in Python).
Findings answerExposure(int deviceIndex, const CameraControl& automatic, const CameraControl& time,
                        const ControlProof& whileAutomatic, const ControlProof& manual,
                        const std::optional<ControlProof>& timed);

// "controls.no-exposure" when none of `controls` is the exposure time OpenCV's `backend` sets:
// what a program asking for exposure meets on this camera.
std::optional<Finding> noExposure(int deviceIndex, const std::string& backend,
                                  const std::vector<CameraControl>& controls);
