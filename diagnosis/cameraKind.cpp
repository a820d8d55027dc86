// Judges what a camera that is not a colour one gave, from what it offers and what was read.
#include "diagnosis/cameraKind.h"

#include <algorithm>

#include "diagnosis/programLines.h"

namespace {

// Describes one frame's element type and range. CV_ELEM_SIZE1 is the bytes of one channel, so
// CV_8UC3 gives 3 channels of 8 bits and CV_16UC1 gives 1 channel of 16.
Facts valuesFacts(const FrameValues& values) {
    Facts facts = Facts::object();
    facts["type"] = cv::typeToString(values.type);
    facts["channels"] = CV_MAT_CN(values.type);
    facts["bits"] = CV_ELEM_SIZE1(values.type) * 8;
    facts["size"] = sizeFacts(values.size);
    facts["lowest"] = values.lowest;
    facts["highest"] = values.highest;
    return facts;
}

// Keeps order and repeats as they are; formatsFacts is the one that drops repeats.
std::vector<std::string> fourccsOf(const std::vector<FormatOffer>& offers) {
    std::vector<std::string> fourccs;
    for (const FormatOffer& offer : offers) fourccs.push_back(offer.fourcc);
    return fourccs;
}

// Each format once, in the order offered.
Facts formatsFacts(const std::vector<FormatOffer>& offers) {
    Facts formats = Facts::array();
    std::vector<std::string> listed;
    for (const FormatOffer& offer : offers) {
        // A linear search keeps the driver's order. For YUYV, MJPG, YUYV the result lists YUYV and
        // MJPG, with the description of the first YUYV.
        if (std::find(listed.begin(), listed.end(), offer.fourcc) != listed.end()) continue;
        listed.push_back(offer.fourcc);
        formats.push_back({{"fourcc", offer.fourcc},
                           {"description", offer.description},
                           {"kind", kindName(formatKind(offer.fourcc))}});
    }
    return formats;
}

// The colour cameras other than `deviceIndex`; null where the platform does not tell them.
Facts colourFacts(const std::optional<std::vector<int>>& colourCameras, int deviceIndex) {
    // Null and an empty list mean different things: null is not known, empty is that no other
    // colour camera was found.
    if (!colourCameras) return nullptr;
    Facts cameras = Facts::array();
    for (int camera : *colourCameras) {
        if (camera != deviceIndex) cameras.push_back(camera);
    }
    return cameras;
}

// The lines that read camera `deviceIndex` through `backend` with the conversion off.
Findings ownValuesCode(int deviceIndex, const std::string& backend, const FrameValues& own) {
    const std::string device = std::to_string(deviceIndex);
    // The backend is pasted behind "CAP_", so it must be spelt as OpenCV's constant is, such as
    // "V4L2". The conversion is switched off before the read, so that the frame read already comes
    // without it.
    const std::string cpp = "cv::VideoCapture camera(" + device + ", cv::CAP_" + backend +
                            "); camera.set(cv::CAP_PROP_CONVERT_RGB, 0); cv::Mat frame; "
                            "camera.read(frame);";
    const std::string python = "camera = cv2.VideoCapture(" + device + ", cv2.CAP_" + backend +
                               "); camera.set(cv2.CAP_PROP_CONVERT_RGB, 0); ok, frame = "
                               "camera.read()";
    Findings findings;
    for (const auto& [language, code] : {std::pair<const char*, std::string>{"C++", cpp},
                                         std::pair<const char*, std::string>{"Python", python}}) {
        Finding finding{"kind.code"};
        finding.facts["language"] = language;
        finding.facts["device"] = deviceIndex;
        // Names the element type the camera gave with the conversion off, so a reader of the lines
        // knows what kind of frame to expect.
        finding.facts["type"] = cv::typeToString(own.type);
        finding.facts["code"] = Facts::array({programLines(language, code)});
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace

FrameValues valuesOf(const cv::Mat& frame) {
    FrameValues values;
    // An empty frame leaves the defaults in place. judgeOwnValues takes a type of 0 or more as the
    // sign that a frame was measured.
    if (frame.empty()) return values;
    values.type = frame.type();
    values.size = frame.size();
    // The range over every channel: a grey picture's three channels are alike.
    cv::minMaxLoc(frame.reshape(1), &values.lowest, &values.highest);
    return values;
}

CameraKind kindOfOffers(const std::vector<FormatOffer>& offers) {
    return cameraKindOf(fourccsOf(offers));
}

// Puts what the offers say beside what two ways of reading gave, the default conversion and the
// conversion off, and adds code lines when the second one proved itself.
Findings judgeOwnValues(int deviceIndex, CameraKind kind, const std::vector<FormatOffer>& offers,
                        const OwnValuesRead& read,
                        const std::optional<std::vector<int>>& colourCameras,
                        const std::string& backend) {
    Finding finding{"kind.values"};
    finding.facts["device"] = deviceIndex;
    finding.facts["kind"] = kindName(kind);
    finding.facts["backend"] = backend;
    finding.facts["formats"] = formatsFacts(offers);
    finding.facts["colourCameras"] = colourFacts(colourCameras, deviceIndex);
    finding.facts["finished"] = read.finished;
    finding.facts["opened"] = read.opened;
    // Left out when no converted frame was measured, so a missing key means there was none and not
    // a frame of zeros.
    if (read.converted.type >= 0) finding.facts["converted"] = valuesFacts(read.converted);
    finding.facts["convertOffTaken"] = read.convertOffTaken;
    finding.facts["ownFrames"] = read.ownFrames;
    // The camera's own values count as proven only when they differ from the default
    // conversion: fewer channels, or more bits.
    const bool proven =
        read.ownFrames > 0 && read.own.type >= 0 && read.own.type != read.converted.type;
    // Recorded even when not proven, so the finding can show that both reads gave the same type.
    if (read.own.type >= 0) finding.facts["own"] = valuesFacts(read.own);
    finding.facts["proven"] = proven;
    if (!read.error.empty()) finding.facts["error"] = read.error;
    Findings findings{finding};
    if (proven) {
        // The kind.values finding stays first in the list and the code for each language follows
        // it.
        for (Finding& code : ownValuesCode(deviceIndex, backend, read.own)) {
            findings.push_back(std::move(code));
        }
    }
    return findings;
}

// Blames the formats only when the camera offers some and the backend converts none of them; in
// other cases it returns nothing and leaves the failure to another explanation.
std::optional<Finding> explainUnreadFormats(int deviceIndex, const std::vector<FormatOffer>& offers,
                                            const std::vector<std::string>& converted,
                                            const std::optional<std::vector<int>>& colourCameras,
                                            const std::string& backend) {
    // With no offers there is nothing to compare, and the loop below would pass an empty list as
    // if no format could be read.
    if (offers.empty()) return std::nullopt;
    for (const FormatOffer& offer : offers) {
        // One shared format is enough to rule this out: a camera offering GREY and YUYV to a
        // backend that converts YUYV gets no finding.
        if (std::find(converted.begin(), converted.end(), offer.fourcc) != converted.end()) {
            return std::nullopt;
        }
    }
    Finding finding{"open.format-not-read"};
    finding.facts["device"] = deviceIndex;
    finding.facts["backend"] = backend;
    finding.facts["kind"] = kindName(kindOfOffers(offers));
    finding.facts["formats"] = formatsFacts(offers);
    finding.facts["converted"] = converted;
    finding.facts["colourCameras"] = colourFacts(colourCameras, deviceIndex);
    return finding;
}

// Rests on the offers alone and takes no frame values, so the kind it reports is what the formats
// suggest and not something a read has proved.
Finding kindNotRead(int deviceIndex, CameraKind kind, const std::vector<FormatOffer>& offers) {
    Finding finding{"kind.not-read"};
    finding.facts["device"] = deviceIndex;
    finding.facts["kind"] = kindName(kind);
    finding.facts["formats"] = formatsFacts(offers);
    return finding;
}
