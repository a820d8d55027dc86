// What kind of camera a device is, told by the pixel formats it offers, not by its name.
#pragma once

#include <string>
#include <vector>

// A colour webcam, or a camera whose picture is something else.
enum class CameraKind {
    Colour,    // offers at least one colour format (YUV, RGB, Bayer, MJPEG, H.264, ...)
    Infrared,  // only 8- to 14-bit greyscale or infrared formats (GREY, Y8I, Y10, ...)
    Thermal,   // only 16-bit greyscale beside those (Y16): a thermal camera's counts
    Depth,     // a depth format (Z16, INVZ, ...): distances, not a picture
    Unknown,   // offers no format the tool could read
};

// The kind a single format stands for (Colour for any code not known as another kind); the
// four-character code as `fourccText` gives it ("GREY", "Y16", "Y16-BE", "Z16").
CameraKind formatKind(const std::string& fourcc);

// The bits a format carries per pixel where it is a greyscale or depth format (8, 10, 16);
// 0 for a colour format.
int formatBits(const std::string& fourcc);

// The kind of a camera that offers `fourccs`: a colour format makes it a colour camera
// whatever else it offers; otherwise depth before thermal before infrared.
CameraKind cameraKindOf(const std::vector<std::string>& fourccs);

// "colour", "infrared", "thermal", "depth", "unknown": the kind in the JSON report.
const char* kindName(CameraKind kind);

// What the listing puts after the name of a camera that is not a colour one
// (" (an infrared camera)"); empty for a colour camera or one whose kind is not known.
const char* kindMark(CameraKind kind);

// The kind of each device of the list, by its number, where the platform tells it; empty
// where it does not.
std::vector<CameraKind> listCameraKinds();

// The numbers of the colour cameras among `kinds`.
std::vector<int> colourCameras(const std::vector<CameraKind>& kinds);

// A four-character code as text: "YUYV"; empty for 0 or a code that is not printable. Some
// codes are padded with blanks ("Y8  "): those are dropped.
std::string fourccText(unsigned int code);

// The four characters of a code given as fourccText gives it, padded with the blanks it
// dropped ("Y16" is "Y16 "); empty for a text that is no such code (none, or longer than four).
std::string paddedFourcc(const std::string& text);
