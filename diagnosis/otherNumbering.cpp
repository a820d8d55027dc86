// Matches DirectShow's camera list against Media Foundation's by device path.
#include "diagnosis/otherNumbering.h"

#include <algorithm>
#include <cctype>

namespace {

// An empty path matches nothing, not even another empty one, so cameras without a path are
// reported as unmatched instead of being paired at random. The length test must come before
// std::equal, which reads as many characters of `b` as `a` has.
bool samePath(const std::string& a, const std::string& b) {
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// `index` counts within the list `camera` came from: Media Foundation's for "msmf.mf-only",
// DirectShow's for the others.
Finding about(const char* id, std::size_t index, const ListedCamera& camera) {
    Finding finding{id};
    finding.facts["device"] = index;
    finding.facts["name"] = camera.name;
    return finding;
}

}  // namespace

Findings compareNumberings(const std::vector<ListedCamera>& directShow,
                           const std::vector<ListedCamera>& mediaFoundation, bool asked) {
    if (mediaFoundation.empty()) {
        if (directShow.empty()) return {};
        Finding none{"msmf.none"};
        none.facts["asked"] = asked;
        none.facts["directShowCameras"] = directShow.size();
        return {none};
    }
    Findings findings;
    std::vector<bool> matched(mediaFoundation.size(), false);
    for (std::size_t k = 0; k < directShow.size(); ++k) {
        std::size_t m = 0;
        // An entry already matched is passed over, so two cameras with the same path pair off in
        // list order. With A, B against B, A, C, A reports 1, B reports 0, and C is left for the
        // last loop.
        while (m < mediaFoundation.size() &&
               (matched[m] || !samePath(directShow[k].path, mediaFoundation[m].path))) {
            ++m;
        }
        if (m == mediaFoundation.size()) {
            findings.push_back(about("msmf.dshow-only", k, directShow[k]));
            continue;
        }
        matched[m] = true;
        if (m == k) continue;
        Finding other = about("msmf.other-number", k, directShow[k]);
        other.facts["mediaFoundation"] = m;
        findings.push_back(other);
    }
    for (std::size_t m = 0; m < mediaFoundation.size(); ++m) {
        if (!matched[m]) findings.push_back(about("msmf.mf-only", m, mediaFoundation[m]));
    }
    return findings;
}
