// Chooses the modes a refused camera asks less bandwidth in, and judges what reading proved.
#include "diagnosis/bandwidthWayOut.h"

#include <algorithm>

namespace {

// A rate offered keeps the one asked within 5 %.
constexpr double sameRate = 1.05;

bool offersRate(const SizeRate& offered, double fps) {
    // A rate of 0 or less on either side counts as unknown and passes. Asked for 30, an offer of
    // 29.97 passes, while 25 does not, as 25 * 1.05 is 26.25.
    return fps <= 0 || offered.fps <= 0 || offered.fps * sameRate >= fps;
}

const FormatOffer* offerOf(const std::vector<FormatOffer>& offers, const std::string& fourcc) {
    const auto found = std::find_if(offers.begin(), offers.end(), [&](const FormatOffer& offer) {
        return offer.fourcc == fourcc;
    });
    // Points into `offers`, so the result is valid only while that vector lives unchanged.
    return found != offers.end() ? &*found : nullptr;
}

CameraMode modeAt(cv::Size size, const std::string& fourcc, double fps) {
    return {size, fourcc, fps, true};
}

}  // namespace

std::vector<CameraMode> lighterModes(const CameraMode& refused,
                                     const std::vector<FormatOffer>& offers) {
    std::vector<CameraMode> modes;
    const FormatOffer* compressed = offerOf(offers, "MJPG");
    if (refused.fourcc != "MJPG" && compressed != nullptr) {
        for (const SizeRate& offered : compressed->rates) {
            if (offered.size == refused.size && offersRate(offered, refused.fps)) {
                modes.push_back(modeAt(refused.size, "MJPG", refused.fps));
                // One match is enough; a size listed with several fitting rates would otherwise
                // add the same mode again.
                break;
            }
        }
    }
    const FormatOffer* own = offerOf(offers, refused.fourcc);
    if (own == nullptr) return modes;
    const SizeRate* smaller = nullptr;
    bool sizeOffered = false;
    // Finds two things in one pass: whether the refused size is listed at all, and the largest
    // smaller size that keeps the rate. Refused at 1280x720 and 30 fps, with 800x600 and 640x480
    // also offered at 30, it picks 800x600 (480000 pixels against 307200). Of equal areas the
    // first stays.
    for (const SizeRate& offered : own->rates) {
        sizeOffered = sizeOffered || offered.size == refused.size;
        if (offered.size.area() >= refused.size.area() || !offersRate(offered, refused.fps))
            continue;
        if (smaller == nullptr || offered.size.area() > smaller->size.area()) smaller = &offered;
    }
    if (smaller != nullptr) modes.push_back(modeAt(smaller->size, refused.fourcc, refused.fps));
    // The lower bound keeps the halved rate at 1 or more and leaves out a rate that was never
    // given. In the example above this adds 1280x720 at 15 fps.
    if (sizeOffered && refused.fps >= 2) {
        modes.push_back(modeAt(refused.size, refused.fourcc, refused.fps / 2));
    }
    return modes;
}

Finding judgeWayOut(int device, const CameraMode& refused, const std::vector<CameraMode>& tried,
                    const std::optional<CameraMode>& proven, const std::vector<int>& others,
                    const Facts& controllers) {
    Finding judged{proven ? "together.way-out" : "together.no-way-out"};
    judged.facts["device"] = device;
    judged.facts["refused"] = modeFacts(refused);
    // Set as an array first, so that an empty `tried` is still reported as an empty list.
    judged.facts["tried"] = Facts::array();
    for (const CameraMode& mode : tried) judged.facts["tried"].push_back(modeFacts(mode));
    // The key is present only when a mode was proven, in step with the finding's code.
    if (proven) judged.facts["proven"] = modeFacts(*proven);
    judged.facts["others"] = others;
    judged.facts["controllers"] = controllers;
    return judged;
}
