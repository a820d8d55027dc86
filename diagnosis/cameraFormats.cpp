// Turns a camera's formats into a short summary.
#include "diagnosis/cameraFormats.h"

#include <cstdio>
#include <map>

namespace {

// A terminal shows this many lines of formats; the rest are counted.
constexpr std::size_t shownGroups = 4;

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

}  // namespace

Findings describeOffers(const std::vector<FormatOffer>& offers, const TakenFormat& taken) {
    if (offers.empty()) return {};
    return summarise(offers, taken.size);
}
