// The table of the formats that are not a colour picture, and the kind of camera they make.
#include "devices/cameraKind.h"

#include <algorithm>

namespace {

struct KnownFormat {
    const char* fourcc;
    CameraKind kind;
    int bits;
};

// Where the codes come from:
// - V4L2: the kernel's Documentation/userspace-api/media/v4l/pixfmt-yuv-luma.rst (GREY, Y4,
//   Y6, Y10, Y12, Y14, Y16, Y16-BE, Y10B, Y10P, Y12P, Y14P), pixfmt-y8i.rst and
//   pixfmt-y12i.rst (the interleaved infrared pairs of stereo depth cameras), pixfmt-z16.rst,
//   and the codes uvcvideo names in include/media/v4l2-uvc.h (INVZ, INZI, INVR, INRI: depth,
//   the depth cameras' own);
// - DirectShow: the FOURCC subtypes Y800, Y8 and Y16 of Microsoft's "FOURCC Codes for Video",
//   the D3DFMT-numbered L8, L16 (greyscale) and D16 (depth), and ksmedia.h's infrared L8_IR and
//   L16_IR (a 16-bit infrared picture, not a thermal one).
// Y16 is a thermal camera's format: 16-bit counts of radiance, which no colour or infrared
// webcam offers alone.
const KnownFormat knownFormats[] = {
    {"GREY", CameraKind::Infrared, 8},   {"Y800", CameraKind::Infrared, 8},
    {"Y8", CameraKind::Infrared, 8},     {"L8", CameraKind::Infrared, 8},
    {"L8_IR", CameraKind::Infrared, 8},  {"L16_IR", CameraKind::Infrared, 16},
    {"Y4", CameraKind::Infrared, 4},     {"Y6", CameraKind::Infrared, 6},
    {"Y8I", CameraKind::Infrared, 8},    {"Y10", CameraKind::Infrared, 10},
    {"Y10B", CameraKind::Infrared, 10},  {"Y10P", CameraKind::Infrared, 10},
    {"Y12", CameraKind::Infrared, 12},   {"Y12P", CameraKind::Infrared, 12},
    {"Y12I", CameraKind::Infrared, 12},  {"Y14", CameraKind::Infrared, 14},
    {"Y14P", CameraKind::Infrared, 14},  {"Y16", CameraKind::Thermal, 16},
    {"Y16-BE", CameraKind::Thermal, 16}, {"L16", CameraKind::Thermal, 16},
    {"Z16", CameraKind::Depth, 16},      {"INVZ", CameraKind::Depth, 16},
    {"INZI", CameraKind::Depth, 16},     {"INVR", CameraKind::Depth, 16},
    {"INRI", CameraKind::Depth, 16},     {"D16", CameraKind::Depth, 16},
};

const KnownFormat* known(const std::string& fourcc) {
    for (const KnownFormat& format : knownFormats) {
        if (fourcc == format.fourcc) return &format;
    }
    return nullptr;
}

}  // namespace

CameraKind formatKind(const std::string& fourcc) {
    const KnownFormat* format = known(fourcc);
    return format != nullptr ? format->kind : CameraKind::Colour;
}

int formatBits(const std::string& fourcc) {
    const KnownFormat* format = known(fourcc);
    return format != nullptr ? format->bits : 0;
}

CameraKind cameraKindOf(const std::vector<std::string>& fourccs) {
    const auto offers = [&](CameraKind kind) {
        return std::any_of(fourccs.begin(), fourccs.end(), [kind](const std::string& fourcc) {
            return !fourcc.empty() && formatKind(fourcc) == kind;
        });
    };
    for (CameraKind kind :
         {CameraKind::Colour, CameraKind::Depth, CameraKind::Thermal, CameraKind::Infrared}) {
        if (offers(kind)) return kind;
    }
    return CameraKind::Unknown;
}

const char* kindName(CameraKind kind) {
    switch (kind) {
        case CameraKind::Colour:
            return "colour";
        case CameraKind::Infrared:
            return "infrared";
        case CameraKind::Thermal:
            return "thermal";
        case CameraKind::Depth:
            return "depth";
        case CameraKind::Unknown:
            break;
    }
    return "unknown";
}

const char* kindMark(CameraKind kind) {
    switch (kind) {
        case CameraKind::Infrared:
            return " (an infrared camera)";
        case CameraKind::Thermal:
            return " (a thermal camera: 16-bit)";
        case CameraKind::Depth:
            return " (a depth camera)";
        default:
            break;
    }
    return "";
}

std::vector<int> colourCameras(const std::vector<CameraKind>& kinds) {
    std::vector<int> cameras;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (kinds[k] == CameraKind::Colour) cameras.push_back(static_cast<int>(k));
    }
    return cameras;
}

std::string paddedFourcc(const std::string& text) {
    if (text.empty() || text.size() > 4) return {};
    return text + std::string(4 - text.size(), ' ');
}

std::string fourccText(unsigned int code) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return {};
        text += c;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
