// Turns a camera's formats into a short summary and, where it offers more, the mode to ask for.
#include "diagnosis/cameraFormats.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace {

// A terminal shows this many lines of formats; the rest are counted.
constexpr std::size_t shownGroups = 4;
// Rates within 5 % are the same rate (29.97 and 30 fps, a rate read against the one set).
constexpr double sameRate = 1.05;

// Offers that read the same to a person share a group: the same sizes, and the same rates to
// a hundredth of a frame a second.
std::string groupKey(const FormatOffer& offer, cv::Size taken) {
    char key[160];
    std::snprintf(key, sizeof key, "%dx%d %dx%d %.2f %.2f", offer.smallest.width,
                  offer.smallest.height, offer.largest.width, offer.largest.height,
                  offer.fpsAtLargest,
                  taken.area() > 0 && taken != offer.largest ? offer.fpsAtTaken : 0.0);
    return key;
}

Facts formatFacts(const FormatOffer& offer) {
    Facts facts = Facts::object();
    facts["fourcc"] = offer.fourcc;
    facts["description"] = offer.description;
    return facts;
}

Findings summarise(const std::vector<FormatOffer>& offers, cv::Size taken) {
    // Formats that offer the same share a finding, in the order the driver gave them.
    std::vector<std::string> keys;
    std::map<std::string, Finding> groups;
    for (const FormatOffer& offer : offers) {
        const std::string key = groupKey(offer, taken);
        auto group = groups.find(key);
        if (group == groups.end()) {
            keys.push_back(key);
            Finding finding{keys.size() == 1 ? "offers.formats" : "offers.more-formats"};
            finding.facts["formats"] = Facts::array();
            finding.facts["smallest"] = sizeFacts(offer.smallest);
            finding.facts["largest"] = sizeFacts(offer.largest);
            finding.facts["fpsAtLargest"] = offer.fpsAtLargest;
            if (taken.area() > 0) finding.facts["taken"] = sizeFacts(taken);
            finding.facts["fpsAtTaken"] = offer.fpsAtTaken;
            group = groups.emplace(key, finding).first;
        }
        group->second.facts["formats"].push_back(formatFacts(offer));
    }
    Findings findings;
    std::size_t unshown = 0;
    for (std::size_t group = 0; group < keys.size(); ++group) {
        const Finding& finding = groups[keys[group]];
        if (group < shownGroups) {
            findings.push_back(finding);
        } else {
            unshown += finding.facts["formats"].size();
        }
    }
    if (unshown > 0) {
        Finding more{"offers.other-sizes"};
        more.facts["formats"] = unshown;
        findings.push_back(more);
    }
    return findings;
}

// The format that offers `rate(offer)` best; on a tie the one OpenCV took, then the first.
template <typename Rate>
const FormatOffer* fastest(const std::vector<FormatOffer>& offers, const std::string& taken,
                           Rate rate) {
    const FormatOffer* best = nullptr;
    for (const FormatOffer& offer : offers) {
        if (best == nullptr || rate(offer) > rate(*best) ||
            (rate(offer) == rate(*best) && offer.fourcc == taken)) {
            best = &offer;
        }
    }
    return best;
}

// A mode to ask for: its size, format and rate, and whether CAP_PROP_FOURCC must be set for
// it (not when it is the format OpenCV took, nor for a format without a code OpenCV can be
// asked for, such as DirectShow's RGB formats).
Facts modeFacts(cv::Size size, const std::string& fourcc, double fps, const TakenFormat& taken) {
    Facts facts = Facts::object();
    facts["size"] = sizeFacts(size);
    facts["fourcc"] = fourcc;
    facts["fps"] = fps;
    facts["setFourcc"] = fourcc != taken.fourcc && fourcc.size() == 4;
    return facts;
}

// When the camera offers a larger picture, or a faster rate at the size taken.
std::optional<Finding> advise(const std::vector<FormatOffer>& offers, const TakenFormat& taken) {
    Finding better{"offers.better-mode"};
    int largestArea = taken.size.area();
    for (const FormatOffer& offer : offers)
        largestArea = std::max(largestArea, offer.largest.area());
    if (largestArea > taken.size.area()) {
        // Of the formats whose largest size is that large, the one fastest there.
        std::vector<FormatOffer> largest;
        for (const FormatOffer& offer : offers) {
            if (offer.largest.area() == largestArea) largest.push_back(offer);
        }
        const FormatOffer& best =
            *fastest(largest, taken.fourcc, [](const FormatOffer& o) { return o.fpsAtLargest; });
        better.facts["larger"] = modeFacts(best.largest, best.fourcc, best.fpsAtLargest, taken);
    }
    const FormatOffer& quickest =
        *fastest(offers, taken.fourcc, [](const FormatOffer& o) { return o.fpsAtTaken; });
    if (taken.fps > 0 && quickest.fpsAtTaken > taken.fps * sameRate) {
        better.facts["faster"] = modeFacts(taken.size, quickest.fourcc, quickest.fpsAtTaken, taken);
    }
    if (better.facts.empty()) return std::nullopt;
    Facts took = Facts::object();
    took["size"] = sizeFacts(taken.size);
    took["fourcc"] = taken.fourcc;
    took["fps"] = taken.fps;
    better.facts["taken"] = took;
    return better;
}

}  // namespace

Findings describeOffers(const std::vector<FormatOffer>& offers, const TakenFormat& taken) {
    if (offers.empty()) return {};
    Findings findings = summarise(offers, taken.size);
    if (std::optional<Finding> advice = advise(offers, taken)) findings.push_back(*advice);
    return findings;
}

std::string fourccText(unsigned int code) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return {};
        text += c;
    }
    // Some codes are padded with blanks: "Y8  ", "GREY".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
