// The modes worth reading a camera in, and what reading it in each gave, in words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraFormats.h"
#include "diagnosis/finding.h"
#include "diagnosis/libraryMessages.h"

// A mode to ask a camera for.
struct CameraMode {
    cv::Size size;
    std::string fourcc;      // the format's name, as the offers give it
    double fps = 0;          // 0: no rate asked for
    bool setFourcc = false;  // whether CAP_PROP_FOURCC is asked for too
};

// A mode as findings hold it: its size, format, rate and whether the format is asked for.
Facts modeFacts(const CameraMode& mode);

// What a short read of the camera gave.
struct ModeRead {
    bool finished = true;  // false when the read did not end within its deadline
    bool opened = false;
    double openSeconds = 0;
    std::string backend;  // the back end that opened the camera, as OpenCV names it
    int frames = 0;
    double seconds = 0;     // from the start of the first read to the end of the last
    double fps = 0;         // measured between the first frame and the last; 0 below two frames
    cv::Size size;          // of the frames read
    int frameType = -1;     // their OpenCV type (CV_8UC3...); -1 when none came
    bool black = false;     // every settled frame was black
    int damagedFrames = 0;  // frames the decoder complained of
    // What the back end reported afterwards with get().
    std::string reportedFourcc;
    cv::Size reportedSize;
    double reportedFps = 0;
    std::string error;        // what the library raised, when it did
    LibraryMessages library;  // what the libraries wrote meanwhile, sorted
    int descriptorsLeft = 0;  // of the camera's node, that the back end held after its release
};

// Up to three modes that show the trade-off of what the camera offers beyond `taken`: the
// largest picture at its best rate, the largest that keeps the rate taken, the fastest rate
// at the size taken; fewer when they coincide or offer nothing more. Only modes of the camera's
// own kind count: a colour camera's greyscale formats are left out.
std::vector<CameraMode> chooseBetterModes(const std::vector<FormatOffer>& offers,
                                          const TakenFormat& taken);

// Up to three modes other than `taken` to try on a camera that delivered nothing in it: one
// a format of the camera's own kind, at the size taken where the format offers it, the fastest
// first.
std::vector<CameraMode> modesToSearch(const std::vector<FormatOffer>& offers,
                                      const TakenFormat& taken);

// Whether `read` delivered what a program asking for `asked` would want: frames, not black,
// of the size asked.
bool delivered(const CameraMode& asked, const ModeRead& read);

// "modes.tried": `asked` against what `read` gave; `taken` is what the trial read.
Finding modeTried(const CameraMode& asked, const ModeRead& read, const TakenFormat& taken);

// "mode.asked": whether the trial's camera, asked for `asked` before its first read, delivered
// it: the size of the frames, the format and the rate the back end took (`taken`), beside the
// rate the frames came at (`readFps`). A rate counts as taken within 5 % of the one asked.
Finding judgeModeAsked(const CameraMode& asked, const TakenFormat& taken, double readFps);

// "modes.code": the lines that open camera `deviceIndex` through `backend` ("V4L2") in
// `mode`, with the properties set in `order` (CAP_PROP_ names without the prefix), once for
// C++ and once for Python.
Findings modeCode(int deviceIndex, const std::string& backend, const CameraMode& mode,
                  const std::vector<std::string>& order);
