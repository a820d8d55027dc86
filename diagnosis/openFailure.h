// Why a camera could not be opened or started, asked of the platform after OpenCV failed.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "diagnosis/finding.h"

// A camera's stream that found no USB bandwidth left beside the others: a mode that asks less
// may cure it.
struct BandwidthRefused {
    Facts controllers;  // the machine's USB host controllers, as the refusal was judged by
};

// Tells why camera `deviceIndex` could not be opened, or opened but delivered no frame, with
// what the user can do; nothing when the platform cannot tell. A step that may take long is
// told before it starts. Asked only after OpenCV has failed and let go of the camera. Gives
// the refusal where want of USB bandwidth was why.
std::optional<BandwidthRefused> whyNotOpened(int deviceIndex, const Tell& tell);

// Why camera `deviceIndex` stopped delivering after `frames` frames, where the platform can
// tell more than that it stopped; none otherwise. Asked once OpenCV has let go of it.
Findings whyFramesStopped(int deviceIndex, int frames);

// The label of camera `deviceIndex` when it is a virtual camera that a program feeds (its
// still picture is that program's); none for any other camera.
std::optional<std::string> virtualCameraName(int deviceIndex);

// The programs, this one aside, that hold camera `deviceIndex`'s node open, gone or not, by
// process id; none where the platform cannot tell.
std::map<long, std::string> programsHolding(int deviceIndex);
